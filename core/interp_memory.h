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

#include "core/bus.h"
#include "core/cpu_state.h"
#include "core/interp_bridge.h"
#include "core/verify.h"

inline uint32_t interp_read8(uint32_t address) {
    if (replaying) [[unlikely]] return verify_replay_read(address, 1);
    return mem_read8(address);
}

inline uint32_t interp_read16(uint32_t address) {
    if (replaying) [[unlikely]] return verify_replay_read(address, 2);
    return mem_read16(address);
}

// High word first, each half through its own page: a long across two pages is served whole.
inline uint32_t interp_read32(uint32_t address) {
    if (replaying) [[unlikely]] {
        uint32_t hi = verify_replay_read(address, 2);
        return hi << 16 | verify_replay_read(address + 2, 2);
    }
    uint32_t hi = mem_read16(address);
    return hi << 16 | mem_read16(address + 2);
}

inline void interp_write8(uint32_t address, uint32_t value) {
    if (replaying) [[unlikely]] { verify_replay_write(address, 1, value & 0xFF); return; }
    mem_write8(address, uint8_t(value));
}

inline void interp_write16(uint32_t address, uint32_t value) {
    if (replaying) [[unlikely]] { verify_replay_write(address, 2, value & 0xFFFF); return; }
    mem_write16(address, uint16_t(value));
}

inline void interp_write32(uint32_t address, uint32_t value) {
    if (replaying) [[unlikely]] {
        verify_replay_write(address, 2, value >> 16);
        verify_replay_write(address + 2, 2, value & 0xFFFF);
        return;
    }
    mem_write16(address, uint16_t(value >> 16));
    mem_write16(address + 2, uint16_t(value));
}

// Instruction words and immediate operands.
inline uint32_t interp_fetch16(uint32_t address) {
    if (replaying) [[unlikely]] return bus_peek16(address);
    return mem_read16(address);
}

inline uint32_t interp_fetch32(uint32_t address) {
    uint32_t hi = interp_fetch16(address);
    return hi << 16 | interp_fetch16(address + 2);
}
