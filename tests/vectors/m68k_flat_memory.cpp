// The memory the 68000 core runs on when it runs alone: the page tables of the flat memory
// alive (flat_memory::current), all of it mapped; with none alive every page is missing, and a
// missing page reads all ones and ignores writes.
#include "platform/m68k/m68k.h"
#include "platform/m68k/m68k_memory.h"
#include "tests/vectors/m68k_vector_runner.h"

namespace {

const uint8_t* const no_read_pages[m68k_page_count] = {};
uint8_t* const no_write_pages[m68k_page_count] = {};
const m68k_memory_map no_memory = {no_read_pages, no_read_pages, no_write_pages};
m68k_memory_map flat_map;

}   // namespace

const m68k_memory_map* m68k_memory() {
    flat_memory* m = flat_memory::current;
    if (!m) return &no_memory;
    flat_map = {m->read_pages, m->read_pages, m->write_pages};
    return &flat_map;
}

uint32_t m68k_missing_read8(uint32_t) { return 0xFF; }
uint32_t m68k_missing_read16(uint32_t) { return 0xFFFF; }
void m68k_missing_write8(uint32_t, uint32_t) {}
void m68k_missing_write16(uint32_t, uint32_t) {}
uint32_t m68k_missing_fetch16(uint32_t) { return 0xFFFF; }
uint32_t m68k_read_disassembler_16(uint32_t address) {
    return m68k::page_fetch16(m68k_memory()->code, address);
}
uint32_t m68k_read_disassembler_32(uint32_t address) {
    return m68k::page_fetch32(m68k_memory()->code, address);
}
