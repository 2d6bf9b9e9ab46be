// What is particular to one game's ROM set: its names, how the program ROM files fill the
// program ROM image, which files pair up into the sprite ROM image, and the other ROM files.
#pragma once

#include <cstdint>

struct rom_layout_entry {
    const char* file;      // nullptr ends the layout
    uint32_t src_offset;   // span in the file
    uint32_t dst_offset;   // span in the program ROM image
    uint32_t length;
    uint32_t swap16;   // non-zero: the span's 16-bit words are stored low byte first
};

constexpr int max_layout_rows = 8;
constexpr int max_sprite_pairs = 8;
constexpr int max_sample_roms = 8;

struct game_descriptor {
    const char* short_name;
    const char* title;
    uint32_t program_rom_size;
    rom_layout_entry program_layout[max_layout_rows];
    uint32_t sprite_rom_size;
    const char* sprite_files[2 * max_sprite_pairs];   // even-byte file, odd-byte file; nullptr ends
    const char* fix_rom_file;
    const char* sound_rom_file;
    const char* sample_rom_files[max_sample_roms];   // nullptr ends
    uint32_t fix_bank_type;                          // 0 none, 1 or 2
    uint32_t bank_register_address;                  // 0: anywhere in $2FFFF0-$2FFFFF
};

extern const game_descriptor swc12_descriptor;
