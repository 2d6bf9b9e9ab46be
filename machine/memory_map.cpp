// The routing of the accesses the page tables do not serve, by address, to the board's
// devices (the rest of the map is in core/bus.cpp):
//
//  $200000-$2FFFFF  writes: the bank register
//  $300000-$3FFFFF  I/O ports, byte registers; a word is two byte accesses, even address first
//  $3C0000-$3DFFFF  video registers, word registers; a byte write stores the byte in both halves
//  $400000-$7FFFFF  palette RAM, words; a byte write changes its half of the word
//  everything else  reads all ones, writes ignored
#include "machine/memory_map.h"

#include <cstdint>

#include "core/bus.h"
#include "machine/io_ports.h"
#include "video/palette.h"
#include "video/video.h"

namespace {

bool in_video(uint32_t a) { return (a & 0xFE0000) == 0x3C0000; }
bool in_palette(uint32_t a) { return a >= 0x400000 && a <= 0x7FFFFF; }
bool in_io(uint32_t a) { return a >= 0x300000 && a <= 0x3FFFFF; }
bool in_bank_window(uint32_t a) { return a >= 0x200000 && a <= 0x2FFFFF; }

uint16_t board_read16(uint32_t a) {
    if (in_video(a)) return video_read_reg(a);
    if (in_palette(a)) return palette_read(a);
    if (in_io(a)) {
        uint16_t hi = io_read8(a);
        return uint16_t(hi << 8 | io_read8(a | 1));
    }
    return 0xFFFF;
}

uint8_t board_read8(uint32_t a) {
    if (in_video(a) || in_palette(a)) {
        uint16_t w = board_read16(a & ~1u);
        return (a & 1) ? uint8_t(w) : uint8_t(w >> 8);
    }
    if (in_io(a)) return io_read8(a);
    return 0xFF;
}

void board_write16(uint32_t a, uint16_t v) {
    if (in_video(a)) video_write_reg(a, v);
    else if (in_palette(a)) palette_write(a, v);
    else if (in_io(a)) {
        io_write8(a, uint8_t(v >> 8));
        io_write8(a | 1, uint8_t(v));
    } else if (in_bank_window(a)) bank_register_write(a, v);
}

void board_write8(uint32_t a, uint8_t v) {
    if (in_video(a)) video_write_reg(a & ~1u, uint16_t(v * 0x101));
    else if (in_palette(a)) {
        uint16_t w = palette_read(a & ~1u);
        palette_write(a & ~1u,
                      (a & 1) ? uint16_t((w & 0xFF00) | v) : uint16_t(v << 8 | (w & 0xFF)));
    } else if (in_io(a)) io_write8(a, v);
    else if (in_bank_window(a)) bank_register_write(a, v);
}

constexpr bus_devices board = {board_read8, board_read16, board_write8, board_write16};

}   // namespace

void machine_map_devices() { bus_set_devices(&board); }
