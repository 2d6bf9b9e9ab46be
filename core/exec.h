// The dispatcher: runs translated routines or the interpreter up to a cycle target and enters
// interrupts; the miss list, statistics and profile beside it.
#pragma once

#include <cstdint>

#include "core/routine.h"

// The dispatch slots, one block: program ROM slots from 0, banked-window slots from
// 0x80000, system ROM slots from 0x100000. A slot's index in the block is its bit number in
// seen_bitmap.
// The three regions code runs from in translated form: the fixed program ROM, the banked
// window (translated from bank 0) and the system ROM with its mirrors.
constexpr uint32_t code_program_end = 0x100000;
constexpr uint32_t code_banked_start = 0x200000;
constexpr uint32_t code_banked_end = 0x300000;
constexpr uint32_t code_system_start = 0xC00000;
constexpr uint32_t code_system_end = 0xD00000;

constexpr uint32_t program_slot_count = 0x80000;   // $000000-$0FFFFF
constexpr uint32_t banked_slot_count = 0x80000;    // $200000-$2FFFFF
constexpr uint32_t system_slot_count = 0x10000;    // $C00000-$CFFFFF, folded every 128 KB
constexpr uint32_t banked_slot_base = program_slot_count;
constexpr uint32_t system_slot_base = program_slot_count + banked_slot_count;
constexpr uint32_t dispatch_slot_count = system_slot_base + system_slot_count;

extern recompiled_routine** dispatch_slots;
extern uint8_t* seen_bitmap;   // dispatch_slot_count bits
extern int interp_only;

void exec_init(const entry_point* table, uint64_t count, int interp_only);
recompiled_routine** exec_lookup(uint32_t address);
bool exec_banked_rule(uint32_t pc);
void exec_run(int64_t target);
void exec_lower_target(int64_t target);
void exec_irq_changed();
void exec_set_verify(int on);
[[noreturn]] void fatal_wrong_entry(uint32_t pc);

// Missed entry points, the interpreted-code profile and the end-of-run report.
struct profile_slot {
    uint32_t pc;      // where an interpreter fallback began, as held in cpu_state
    uint64_t count;   // instructions interpreted from there; 0 = free slot
};
constexpr uint32_t miss_list_size = 65536;
constexpr uint32_t profile_table_size = 4096;
extern uint32_t miss_list[miss_list_size];
extern uint64_t miss_count;
extern profile_slot profile_table[profile_table_size];

void exec_misses_clear();
void exec_record_miss(uint32_t pc);
void exec_profile_update(uint32_t entry, uint64_t count);
void exec_report();
int dump_misses(const char* path);
int compare_u32(const void* a, const void* b);
