// Our own MC68000 interpreter and disassembler. It knows nothing of the machine around it:
// the program supplies the memory below (page tables and the functions for a page that is not
// memory) and reads and sets the registers through m68k_get_reg / m68k_set_reg.
#pragma once

#include <cstdint>

// clang-format off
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
// clang-format on

constexpr unsigned M68K_CPU_TYPE_68000 = 1;

void m68k_init();
void m68k_set_cpu_type(unsigned type);
int m68k_execute(int cycles);
void m68k_end_timeslice();
void m68k_set_irq(unsigned level);
uint32_t m68k_get_reg(void* context, m68k_register reg);
void m68k_set_reg(m68k_register reg, uint32_t value);
uint32_t m68k_disassemble(char* text, uint32_t address, uint32_t cpu_type);

// ---- The memory the interpreter runs on, supplied by the program --------------------------
//
// Guest memory is 256 pages of 64 KB for reads and 256 for writes, each entry the page's bytes
// in guest order or null for a page that is not memory. The interpreter reads and writes
// mapped pages itself, inline in every instruction handler (m68k_memory.h); an access to a
// missing page goes to the program's functions below, out of line, with the address as the
// interpreter computed it (all 32 bits, a word's odd too). A long word is two word accesses,
// high word first, each through its own page.
using m68k_read_pages = const uint8_t* const*;
using m68k_write_pages = uint8_t* const*;
struct m68k_memory_map {
    m68k_read_pages code;     // instruction words and immediate operands
    m68k_read_pages read;     // data reads
    m68k_write_pages write;   // data writes
};
constexpr int m68k_page_count = 256;
constexpr uint32_t m68k_page_mask = 0xFFFF;   // offset within a page

// C names, so that a build can ask by name for the object that supplies them.
extern "C" {
// The tables for the next m68k_execute, asked for once at its start.
const m68k_memory_map* m68k_memory();
uint32_t m68k_missing_read8(uint32_t address);
uint32_t m68k_missing_read16(uint32_t address);
void m68k_missing_write8(uint32_t address, uint32_t value);
void m68k_missing_write16(uint32_t address, uint32_t value);
// An instruction word on a page the code table leaves missing; the address even and 24-bit.
uint32_t m68k_missing_fetch16(uint32_t address);
// The code the disassembler shows.
uint32_t m68k_read_disassembler_16(uint32_t address);
uint32_t m68k_read_disassembler_32(uint32_t address);
}

// The interpreter's stop state: 0 running, 1 stopped by STOP (left when an interrupt is
// accepted), 2 halted.
unsigned m68k_get_stop_state();
// The page tables may have changed (an access to a missing page can remap them): the
// interpreter looks the page of its code up again before the next instruction.
void m68k_pages_changed();
void m68k_set_stop_state(unsigned state);
