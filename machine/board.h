// The board's start and end: every device it holds, started in order from the ROM images the
// host loaded, and let go at exit.
#pragma once

#include <cstdint>

// The ROM images as the host hands them over: the program ROM and the system ROM in guest byte
// order for the bus, the graphics for video (which keeps copies of its own, so the sprite image
// may be freed afterwards), the sound and sample ROMs for the sound side. The system files go
// with their real sizes: video and sound read a short one only as far as it reaches.
struct board_roms {
    const uint8_t* program;
    uint64_t program_size;
    const uint8_t* system;
    uint64_t system_size;
    uint32_t bank_register_address;   // 0: the default range
    const uint8_t* sprites;
    uint64_t sprite_size;
    const uint8_t* fix;
    uint64_t fix_size;
    const uint8_t* system_fix;
    uint64_t system_fix_size;
    const uint8_t* line_table;
    uint64_t line_table_size;
    int fix_bank_type;
    const uint8_t* sound;
    uint64_t sound_size;
    const uint8_t* system_sound;
    uint64_t system_sound_size;
    const uint8_t* const* samples;
    const uint64_t* sample_sizes;
    int sample_count;
};

// The bus with backup RAM and the devices behind its missing pages, the I/O ports, video and
// sound, in that order.
void machine_start(const board_roms& roms);
// At exit: video's tile caches, the only memory the board gives back.
void machine_stop();
