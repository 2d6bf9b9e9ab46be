// The bridge between cpu_state and the 68000 interpreter, and the interpreter's memory as the
// rest of the program reads and writes it: through the tables the interpreter uses now (the
// data tables of a replay while `replaying` is 1), instruction fetches through cpu's own.
#pragma once

#include <cstdint>

extern int interp_active;
extern int replaying;

void interp_sync_to();
void interp_sync_from();
void interp_enter_stop();
void interp_clear_stop();
int interp_is_stopped();

uint32_t m68k_read_memory_8(uint32_t address);
uint32_t m68k_read_memory_16(uint32_t address);
uint32_t m68k_read_memory_32(uint32_t address);
void m68k_write_memory_8(uint32_t address, uint32_t value);
void m68k_write_memory_16(uint32_t address, uint32_t value);
void m68k_write_memory_32(uint32_t address, uint32_t value);
uint32_t m68k_read_immediate_16(uint32_t address);
uint32_t m68k_read_immediate_32(uint32_t address);
