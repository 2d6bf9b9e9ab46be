// Verification: a translated routine runs against a recorded bus, the interpreter replays it,
// and the two end states and access lists are compared. The native run always wins: its end
// state is put back whatever the comparison found.
#pragma once

#include <cstdint>

#include "core/bus.h"
#include "core/routine.h"

// The register part of cpu_state, as verification saves, compares and puts it back.
struct cpu_snapshot {
    uint32_t d_regs[8];
    uint32_t a_regs[8];
    uint32_t other_sp;
    uint32_t pc;
    uint8_t flag_x, flag_n, flag_z, flag_v, flag_c;
    uint8_t flag_s;
    uint8_t flag_t;
    uint8_t int_mask;
    uint8_t stopped;
};

constexpr int verify_interp_log_rows = 64;   // interpreter accesses kept for the report
constexpr int verify_pc_history_size = 48;   // replayed PCs kept for the report
constexpr uint64_t verify_printed_mismatches = 20;
constexpr int verify_message_size = 256;

extern int verify_enabled;
extern uint64_t verify_blocks_checked;
extern uint64_t verify_mismatches;

// One replay's bookkeeping; reset at the start of every replay.
extern const bus_access* native_log;
extern uint64_t native_log_count;
extern uint64_t replay_cursor;
extern bus_access interp_log[verify_interp_log_rows];
extern uint64_t interp_access_count;
extern int verify_failed;
extern char verify_message[verify_message_size];
extern uint32_t pc_history[verify_pc_history_size];

void verify_block(recompiled_routine* routine);
uint32_t verify_replay_read(uint32_t address, uint32_t size);
void verify_replay_write(uint32_t address, uint32_t size, uint32_t value);
void verify_report_mismatch(uint32_t entry_pc, uint64_t native_count, const cpu_snapshot* native,
                            const cpu_snapshot* interp, uint64_t steps);
