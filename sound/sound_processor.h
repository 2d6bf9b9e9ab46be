// The Z80 side of the sound system: the Z80 with its 2 KB of RAM and four bank windows into
// the sound ROM, the command and reply latches with the NMI, and the YM2610's timers A and B,
// which the glue runs itself from the register values the Z80 writes.
#pragma once

#include <cstdint>

#include "platform/z80/z80.h"

extern z80_state z80;

extern const uint8_t* game_sound_rom;
extern uint64_t game_sound_rom_size;
extern const uint8_t* system_sound_rom;
extern uint64_t system_sound_rom_size;   // as served: at most 128 KB

constexpr uint32_t z80_ram_size = 0x800;
extern uint8_t z80_ram[z80_ram_size];

extern int nmi_enabled;   // set by the Z80 through port $08, cleared through $18
extern int nmi_pending;   // a command waits to be read from port 0
extern int nmi_line;      // the level of the Z80's NMI input

// What the Z80 wrote to the chip: the two register latches (ports 4 and 6), the two register
// banks (data through ports 5 and 7), the last timer control written to $27, and the flags of
// timers A and B.
//
//  timer_flags  ------xx
//               ------x- timer B expired
//               -------x timer A expired
struct ym_mirror_state {
    uint8_t addr_latch[2];
    uint8_t regs[2][256];
    uint8_t last_mode;
    uint8_t timer_flags;
};
extern ym_mirror_state ym_mirror;

extern int64_t timer_a_next;   // z80_time of the next expiry; INT64_MAX while stopped
extern int64_t timer_b_next;
extern int cmd_trace_count;

void sound_update_nmi();
void ym_sync_timers();
// Register $27 of chip bank 0 written with v: start, stop and flag reset of the timers.
void ym_timer_control(uint8_t v);

// Bytes per bank step of window k (z80_bank index): $800, $1000, $2000, $4000.
uint32_t z80_window_size(int bank);

// The callbacks the glue installs in the Z80.
uint8_t z80_mem_read(void* user, uint16_t address);
void z80_mem_write(void* user, uint16_t address, uint8_t value);
uint8_t z80_port_in(z80_state* z, uint16_t port);
void z80_port_out(z80_state* z, uint16_t port, uint8_t value);
