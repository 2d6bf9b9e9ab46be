// The interpreter's memory functions, inline: the page lookup and big-endian byte assembly of
// every access the 68000 interpreter makes. core/interp_bridge.cpp defines the ten named
// memory functions on top of these; the interpreter includes this header so that the lookup
// sits inside each instruction handler instead of behind a call.
//
// Two columns: outside a replay an access goes through the page tables (a missing page to
// the bus fallbacks); while `replaying` is 1 data accesses are checked against the recorded
// log and instruction fetches peek at memory without side effects.
//
// The data accesses take the page tables to use as an argument. The interpreter passes
// cpu's own tables outside a replay and interp_missing_pages during one: then every data
// access finds its page missing, and the replay test sits only on that slow path instead of
// in front of every access.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/bus.h"
#include "core/cpu_state.h"
#include "core/interp_bridge.h"
#include "core/verify.h"
#include "platform/m68k/m68k.h"

// Forced inline: the interpreter's handlers are many small template instances, and the
// compiler's size heuristics would otherwise leave these as calls.
#define INTERP_INLINE [[gnu::always_inline]] inline

using interp_read_table = const uint8_t* const*;
using interp_write_table = uint8_t* const*;

// Page tables with every page missing, for the data accesses of a replay.
inline const uint8_t* const interp_missing_read_pages[page_count] = {};
inline uint8_t* const interp_missing_write_pages[page_count] = {};

// The tables the data accesses use while `replaying` is as it is now.
inline interp_read_table interp_data_read_pages() { return replaying ? interp_missing_read_pages : cpu.read_pages; }
inline interp_write_table interp_data_write_pages() { return replaying ? interp_missing_write_pages : cpu.write_pages; }

// The last byte offset within a 64 KB page at which a long word still lies whole.
constexpr uint32_t interp_last_whole_long = 0xFFFC;

// The paths off the page tables, kept out of line so that the handlers' fast paths need no
// stack frame. Each takes the address as the interpreter gives it: a replay checks that
// address, otherwise the bus fallback gets it masked. A fallback can reach the bank register
// or the system latches, which remap pages, so each one tells the interpreter to look its
// code page up again.
[[gnu::noinline, gnu::cold]] inline uint32_t interp_slow_read8(uint32_t address) {
    if (replaying) return verify_replay_read(address, 1);
    uint8_t v = mem_fallback_read8(address & 0xFFFFFF);
    m68k_pages_changed();
    return v;
}
[[gnu::noinline, gnu::cold]] inline uint32_t interp_slow_read16(uint32_t address) {
    if (replaying) return verify_replay_read(address, 2);
    uint16_t v = mem_fallback_read16(address & 0xFFFFFE);
    m68k_pages_changed();
    return v;
}
[[gnu::noinline, gnu::cold]] inline void interp_slow_write8(uint32_t address, uint32_t value) {
    if (replaying) {
        verify_replay_write(address, 1, value & 0xFF);
        return;
    }
    mem_fallback_write8(address & 0xFFFFFF, uint8_t(value));
    m68k_pages_changed();
}
[[gnu::noinline, gnu::cold]] inline void interp_slow_write16(uint32_t address, uint32_t value) {
    if (replaying) {
        verify_replay_write(address, 2, value & 0xFFFF);
        return;
    }
    mem_fallback_write16(address & 0xFFFFFE, uint16_t(value));
    m68k_pages_changed();
}
[[gnu::noinline, gnu::cold]] inline uint32_t interp_missing_fetch16(uint32_t a) {
    if (replaying) return bus_peek16(a);
    return interp_slow_read16(a);
}

// The access rule of the page tables with the word loaded whole and put into host order.
INTERP_INLINE uint32_t interp_read8(interp_read_table pages, uint32_t address) {
    uint32_t a = address & 0xFFFFFF;
    const uint8_t* p = pages[a >> 16];
    if (!p) [[unlikely]] return interp_slow_read8(address);
    return p[a & 0xFFFF];
}
INTERP_INLINE uint32_t interp_read16(interp_read_table pages, uint32_t address) {
    uint32_t a = address & 0xFFFFFE;
    const uint8_t* p = pages[a >> 16];
    if (!p) [[unlikely]] return interp_slow_read16(address);
    uint16_t w;
    memcpy(&w, p + (a & 0xFFFF), 2);
    return __builtin_bswap16(w);
}
INTERP_INLINE void interp_write8(interp_write_table pages, uint32_t address, uint32_t value) {
    uint32_t a = address & 0xFFFFFF;
    uint8_t* p = pages[a >> 16];
    if (!p) [[unlikely]] {
        interp_slow_write8(address, value);
        return;
    }
    p[a & 0xFFFF] = uint8_t(value);
}
INTERP_INLINE void interp_write16(interp_write_table pages, uint32_t address, uint32_t value) {
    uint32_t a = address & 0xFFFFFE;
    uint8_t* p = pages[a >> 16];
    if (!p) [[unlikely]] {
        interp_slow_write16(address, value);
        return;
    }
    uint16_t w = __builtin_bswap16(uint16_t(value));
    memcpy(p + (a & 0xFFFF), &w, 2);
}

// A long word is two word accesses, high word first, each through its own page, so a long
// across two pages is served whole; a replay checks the two words in that order.
[[gnu::noinline, gnu::cold]] inline uint32_t interp_slow_read32(uint32_t address) {
    uint32_t hi = interp_read16(interp_data_read_pages(), address);
    return hi << 16 | interp_read16(interp_data_read_pages(), address + 2);
}
[[gnu::noinline, gnu::cold]] inline void interp_slow_write32(uint32_t address, uint32_t value) {
    interp_write16(interp_data_write_pages(), address, value >> 16);
    interp_write16(interp_data_write_pages(), address + 2, value & 0xFFFF);
}
// Both words in one page of memory come to the same as one 32-bit access there.
INTERP_INLINE uint32_t interp_read32(interp_read_table pages, uint32_t address) {
    uint32_t a = address & 0xFFFFFE;
    const uint8_t* p = pages[a >> 16];
    if (!p || (a & 0xFFFF) > interp_last_whole_long) [[unlikely]] return interp_slow_read32(address);
    uint32_t w;
    memcpy(&w, p + (a & 0xFFFF), 4);
    return __builtin_bswap32(w);
}
// The store of a long whose words lie in one page of memory; false leaves it to the caller.
INTERP_INLINE bool interp_write32_in_page(interp_write_table pages, uint32_t address, uint32_t value) {
    uint32_t a = address & 0xFFFFFE;
    uint8_t* p = pages[a >> 16];
    if (!p || (a & 0xFFFF) > interp_last_whole_long) [[unlikely]] return false;
    uint32_t w = __builtin_bswap32(value);
    memcpy(p + (a & 0xFFFF), &w, 4);
    return true;
}
INTERP_INLINE void interp_write32(interp_write_table pages, uint32_t address, uint32_t value) {
    if (!interp_write32_in_page(pages, address, value)) [[unlikely]] interp_slow_write32(address, value);
}
// A long stored by MOVE or MOVEM through -(An): the low word (higher address) goes first.
// Within one page of memory the order cannot be seen.
[[gnu::noinline, gnu::cold]] inline void interp_slow_write32_descending(uint32_t address, uint32_t value) {
    interp_write16(interp_data_write_pages(), address + 2, value & 0xFFFF);
    interp_write16(interp_data_write_pages(), address, value >> 16);
}
INTERP_INLINE void interp_write32_descending(interp_write_table pages, uint32_t address, uint32_t value) {
    if (!interp_write32_in_page(pages, address, value)) [[unlikely]] interp_slow_write32_descending(address, value);
}

// Instruction words and immediate operands. During a replay the page tables are live, so a
// mapped page gives what bus_peek16 would; only a missing page needs the replay test (a
// fetch there must not reach a device).
INTERP_INLINE uint32_t interp_fetch16(uint32_t address) {
    uint32_t a = address & 0xFFFFFE;
    const uint8_t* p = cpu.read_pages[a >> 16];
    if (!p) [[unlikely]] return interp_missing_fetch16(a);
    uint16_t w;
    memcpy(&w, p + (a & 0xFFFF), 2);
    return __builtin_bswap16(w);
}

INTERP_INLINE uint32_t interp_fetch32(uint32_t address) {
    uint32_t hi = interp_fetch16(address);
    return hi << 16 | interp_fetch16(address + 2);
}
