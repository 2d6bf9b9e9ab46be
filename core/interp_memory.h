// The interpreter's memory functions, inline: the page lookup and big-endian byte assembly of
// every access the 68000 interpreter makes. core/interp_bridge.cpp defines the ten named
// memory functions on top of these; the interpreter includes this header so that the lookup
// sits inside each instruction handler instead of behind a call.
//
// Two columns: outside a replay an access goes through the page tables (a missing page to
// the bus fallbacks); while `replaying` is 1 data accesses are checked against the recorded
// log and instruction fetches peek at memory without side effects.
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

// The paths off the page tables, kept out of line so that the handlers' fast paths need no
// stack frame. A fallback can reach the bank register or the system latches, which remap
// pages, so each one tells the interpreter to look its code page up again.
[[gnu::noinline, gnu::cold]] inline uint16_t interp_missing_read16(uint32_t a) {
    uint16_t v = mem_fallback_read16(a);
    m68k_pages_changed();
    return v;
}
[[gnu::noinline, gnu::cold]] inline void interp_missing_write16(uint32_t a, uint16_t v) {
    mem_fallback_write16(a, v);
    m68k_pages_changed();
}
[[gnu::noinline, gnu::cold]] inline uint8_t interp_missing_read8(uint32_t a) {
    uint8_t v = mem_fallback_read8(a);
    m68k_pages_changed();
    return v;
}
[[gnu::noinline, gnu::cold]] inline void interp_missing_write8(uint32_t a, uint8_t v) {
    mem_fallback_write8(a, v);
    m68k_pages_changed();
}
[[gnu::noinline, gnu::cold]] inline uint16_t interp_missing_fetch16(uint32_t a) {
    if (replaying) return bus_peek16(a);
    return interp_missing_read16(a);
}

// The access rule of the page tables with the word loaded whole and put into host order.
INTERP_INLINE uint16_t interp_page_read16(uint32_t a) {
    a &= 0xFFFFFE;
    const uint8_t* p = cpu.read_pages[a >> 16];
    if (!p) [[unlikely]] return interp_missing_read16(a);
    uint16_t w;
    memcpy(&w, p + (a & 0xFFFF), 2);
    return __builtin_bswap16(w);
}
INTERP_INLINE void interp_page_write16(uint32_t a, uint16_t v) {
    a &= 0xFFFFFE;
    uint8_t* p = cpu.write_pages[a >> 16];
    if (!p) [[unlikely]] {
        interp_missing_write16(a, v);
        return;
    }
    uint16_t w = __builtin_bswap16(v);
    memcpy(p + (a & 0xFFFF), &w, 2);
}

INTERP_INLINE uint32_t interp_read8(uint32_t address) {
    if (replaying) [[unlikely]] return verify_replay_read(address, 1);
    uint32_t a = address & 0xFFFFFF;
    const uint8_t* p = cpu.read_pages[a >> 16];
    if (!p) [[unlikely]] return interp_missing_read8(a);
    return p[a & 0xFFFF];
}

INTERP_INLINE uint32_t interp_read16(uint32_t address) {
    if (replaying) [[unlikely]] return verify_replay_read(address, 2);
    return interp_page_read16(address);
}

// High word first, each half through its own page: a long across two pages is served whole.
INTERP_INLINE uint32_t interp_read32(uint32_t address) {
    if (replaying) [[unlikely]] {
        uint32_t hi = verify_replay_read(address, 2);
        return hi << 16 | verify_replay_read(address + 2, 2);
    }
    uint32_t hi = interp_page_read16(address);
    return hi << 16 | interp_page_read16(address + 2);
}

INTERP_INLINE void interp_write8(uint32_t address, uint32_t value) {
    if (replaying) [[unlikely]] { verify_replay_write(address, 1, value & 0xFF); return; }
    uint32_t a = address & 0xFFFFFF;
    uint8_t* p = cpu.write_pages[a >> 16];
    if (!p) [[unlikely]] {
        interp_missing_write8(a, uint8_t(value));
        return;
    }
    p[a & 0xFFFF] = uint8_t(value);
}

INTERP_INLINE void interp_write16(uint32_t address, uint32_t value) {
    if (replaying) [[unlikely]] { verify_replay_write(address, 2, value & 0xFFFF); return; }
    interp_page_write16(address, uint16_t(value));
}

INTERP_INLINE void interp_write32(uint32_t address, uint32_t value) {
    if (replaying) [[unlikely]] {
        verify_replay_write(address, 2, value >> 16);
        verify_replay_write(address + 2, 2, value & 0xFFFF);
        return;
    }
    interp_page_write16(address, uint16_t(value >> 16));
    interp_page_write16(address + 2, uint16_t(value));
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
