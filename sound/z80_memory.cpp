// The Z80's memory map: the sound ROM, four bank windows into it and 2 KB of RAM.
//
//  $0000-$7FFF  ROM, fixed                 ROM[a]
//  $8000-$BFFF  16 KB window, z80_bank[3]  ROM[(a & $3FFF) + (bank & m) + $10000]
//  $C000-$DFFF   8 KB window, z80_bank[2]  ROM[(a & $1FFF) + (bank & m) + $10000]
//  $E000-$EFFF   4 KB window, z80_bank[1]  ROM[(a & $0FFF) + (bank & m) + $10000]
//  $F000-$F7FF   2 KB window, z80_bank[0]  ROM[(a & $07FF) + (bank & m) + $10000]
//  $F800-$FFFF  RAM                        z80_ram[a & $7FF]
//
// Every ROM index wraps at the ROM's size. m = (size - $10001) & $3FFFF for a ROM above
// 64 KB ($FFFF for 128 KB), else 0: the windows of a small ROM ignore their bank offsets.
// Writes reach the RAM only.
#include "sound/sound_processor.h"
#include "sound/sound_state.h"

namespace {
constexpr uint16_t ram_start = 0xF800;
constexpr uint16_t banked_start = 0x8000;
constexpr uint32_t banked_base = 0x10000;
constexpr uint32_t bank_mask_limit = 0x3FFFF;
constexpr uint8_t empty_rom_byte = 0xFF;   // nothing drives the bus

struct window {
    uint16_t start;
    uint16_t size;
};
// By z80_bank index.
constexpr window windows[4] = {
    {0xF000, 0x800}, {0xE000, 0x1000}, {0xC000, 0x2000}, {0x8000, 0x4000}};

int window_of(uint16_t a) {
    if (a >= windows[0].start) return 0;
    if (a >= windows[1].start) return 1;
    if (a >= windows[2].start) return 2;
    return 3;
}
}   // namespace

uint8_t z80_mem_read(void*, uint16_t a) {
    if (a >= ram_start) return z80_ram[a & (z80_ram_size - 1)];
    const uint8_t* rom = use_system_sound_rom ? system_sound_rom : game_sound_rom;
    uint64_t size = use_system_sound_rom ? system_sound_rom_size : game_sound_rom_size;
    if (size == 0) return empty_rom_byte;
    uint64_t index = a;
    if (a >= banked_start) {
        uint32_t m = size > banked_base ? uint32_t(size - (banked_base + 1)) & bank_mask_limit : 0;
        int w = window_of(a);
        index = (a & (windows[w].size - 1u)) + (z80_bank[w] & m) + banked_base;
    }
    return rom[index < size ? index : index % size];
}

void z80_mem_write(void*, uint16_t a, uint8_t value) {
    if (a >= ram_start) z80_ram[a & (z80_ram_size - 1)] = value;
}

// The window sizes that the bank-select ports multiply by.
uint32_t z80_window_size(int bank) { return windows[bank].size; }
