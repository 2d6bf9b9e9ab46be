// Our own MC68000 interpreter and disassembler. The program supplies the memory functions
// below by name; the interpreter never touches cpu_state.
#pragma once

#include <cstdint>

enum m68k_register {
    M68K_REG_D0 = 0, M68K_REG_D1, M68K_REG_D2, M68K_REG_D3,
    M68K_REG_D4, M68K_REG_D5, M68K_REG_D6, M68K_REG_D7,
    M68K_REG_A0, M68K_REG_A1, M68K_REG_A2, M68K_REG_A3,
    M68K_REG_A4, M68K_REG_A5, M68K_REG_A6, M68K_REG_A7,
    M68K_REG_PC,   // 16
    M68K_REG_SR,
    M68K_REG_SP,
    M68K_REG_USP,
    M68K_REG_ISP,
};

constexpr unsigned M68K_CPU_TYPE_68000 = 1;

void m68k_init();
void m68k_set_cpu_type(unsigned type);
int m68k_execute(int cycles);
void m68k_end_timeslice();
void m68k_set_irq(unsigned level);
uint32_t m68k_get_reg(void* context, m68k_register reg);
void m68k_set_reg(m68k_register reg, uint32_t value);
uint32_t m68k_disassemble(char* text, uint32_t address, uint32_t cpu_type);

// Supplied by the program.
uint32_t m68k_read_memory_8(uint32_t address);
uint32_t m68k_read_memory_16(uint32_t address);
uint32_t m68k_read_memory_32(uint32_t address);
void m68k_write_memory_8(uint32_t address, uint32_t value);
void m68k_write_memory_16(uint32_t address, uint32_t value);
void m68k_write_memory_32(uint32_t address, uint32_t value);
uint32_t m68k_read_immediate_16(uint32_t address);
uint32_t m68k_read_immediate_32(uint32_t address);
uint32_t m68k_read_disassembler_16(uint32_t address);
uint32_t m68k_read_disassembler_32(uint32_t address);

// The interpreter's stop state: 0 running, 1 stopped by STOP (left when an interrupt is
// accepted), 2 halted. The bridge's interp_enter_stop / interp_clear_stop use it.
unsigned m68k_get_stop_state();
// The page tables may have changed (a bus fallback ran): the interpreter looks the page of
// its code up again before the next instruction.
void m68k_pages_changed();
void m68k_set_stop_state(unsigned state);
