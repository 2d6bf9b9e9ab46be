// The interpreter's access rule, inline: the page lookup and the big-endian byte assembly of
// every access an instruction handler makes, with the program's functions (m68k.h) for a
// page that is not memory. The program's own memory functions around the interpreter may use
// the same rule.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/m68k/m68k.h"

// Forced inline: the interpreter's handlers are many small template instances, and the
// compiler's size heuristics would otherwise leave these as calls.
#define M68K_INLINE [[gnu::always_inline]] inline

namespace m68k {

constexpr uint32_t address_mask = 0xFFFFFF;   // 24 address lines
constexpr uint32_t word_address_mask = 0xFFFFFE;
// The last byte offset within a 64 KB page at which a long word still lies whole.
constexpr uint32_t last_whole_long = 0xFFFC;

M68K_INLINE uint32_t page_read8(m68k_read_pages pages, uint32_t address) {
    uint32_t a = address & address_mask;
    const uint8_t* p = pages[a >> 16];
    if (!p) [[unlikely]]
        return m68k_missing_read8(address);
    return p[a & m68k_page_mask];
}
M68K_INLINE uint32_t page_read16(m68k_read_pages pages, uint32_t address) {
    uint32_t a = address & word_address_mask;
    const uint8_t* p = pages[a >> 16];
    if (!p) [[unlikely]]
        return m68k_missing_read16(address);
    uint16_t w;
    memcpy(&w, p + (a & m68k_page_mask), 2);
    return __builtin_bswap16(w);
}
M68K_INLINE void page_write8(m68k_write_pages pages, uint32_t address, uint32_t value) {
    uint32_t a = address & address_mask;
    uint8_t* p = pages[a >> 16];
    if (!p) [[unlikely]] {
        m68k_missing_write8(address, value);
        return;
    }
    p[a & m68k_page_mask] = uint8_t(value);
}
M68K_INLINE void page_write16(m68k_write_pages pages, uint32_t address, uint32_t value) {
    uint32_t a = address & word_address_mask;
    uint8_t* p = pages[a >> 16];
    if (!p) [[unlikely]] {
        m68k_missing_write16(address, value);
        return;
    }
    uint16_t w = __builtin_bswap16(uint16_t(value));
    memcpy(p + (a & m68k_page_mask), &w, 2);
}

// A long word is two word accesses, high word first, each through its own page, so a long
// across two pages is served whole; kept out of line so that the handlers' fast paths need no
// stack frame.
[[gnu::noinline, gnu::cold]] inline uint32_t split_read32(m68k_read_pages pages, uint32_t address) {
    uint32_t hi = page_read16(pages, address);
    return hi << 16 | page_read16(pages, address + 2);
}
[[gnu::noinline, gnu::cold]] inline void split_write32(m68k_write_pages pages, uint32_t address,
                                                       uint32_t value) {
    page_write16(pages, address, value >> 16);
    page_write16(pages, address + 2, value & 0xFFFF);
}
// Both words in one page of memory come to the same as one 32-bit access there.
M68K_INLINE uint32_t page_read32(m68k_read_pages pages, uint32_t address) {
    uint32_t a = address & word_address_mask;
    const uint8_t* p = pages[a >> 16];
    if (!p || (a & m68k_page_mask) > last_whole_long) [[unlikely]]
        return split_read32(pages, address);
    uint32_t w;
    memcpy(&w, p + (a & m68k_page_mask), 4);
    return __builtin_bswap32(w);
}
// The store of a long whose words lie in one page of memory; false leaves it to the caller.
M68K_INLINE bool page_write32_whole(m68k_write_pages pages, uint32_t address, uint32_t value) {
    uint32_t a = address & word_address_mask;
    uint8_t* p = pages[a >> 16];
    if (!p || (a & m68k_page_mask) > last_whole_long) [[unlikely]]
        return false;
    uint32_t w = __builtin_bswap32(value);
    memcpy(p + (a & m68k_page_mask), &w, 4);
    return true;
}
M68K_INLINE void page_write32(m68k_write_pages pages, uint32_t address, uint32_t value) {
    if (!page_write32_whole(pages, address, value)) [[unlikely]]
        split_write32(pages, address, value);
}
// A long stored by MOVE or MOVEM through -(An): the low word (higher address) goes first.
// Within one page of memory the order cannot be seen.
[[gnu::noinline, gnu::cold]] inline void split_write32_descending(m68k_write_pages pages,
                                                                  uint32_t address,
                                                                  uint32_t value) {
    page_write16(pages, address + 2, value & 0xFFFF);
    page_write16(pages, address, value >> 16);
}
M68K_INLINE void page_write32_descending(m68k_write_pages pages, uint32_t address, uint32_t value) {
    if (!page_write32_whole(pages, address, value)) [[unlikely]]
        split_write32_descending(pages, address, value);
}

// Instruction words and immediate operands through the code table.
M68K_INLINE uint32_t page_fetch16(m68k_read_pages code, uint32_t address) {
    uint32_t a = address & word_address_mask;
    const uint8_t* p = code[a >> 16];
    if (!p) [[unlikely]]
        return m68k_missing_fetch16(a);
    uint16_t w;
    memcpy(&w, p + (a & m68k_page_mask), 2);
    return __builtin_bswap16(w);
}
M68K_INLINE uint32_t page_fetch32(m68k_read_pages code, uint32_t address) {
    uint32_t hi = page_fetch16(code, address);
    return hi << 16 | page_fetch16(code, address + 2);
}

}   // namespace m68k
