// Whole ROM files read from a directory, and the two images made of several files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/game_descriptor.h"

// A new buffer holding the whole file dir/name and its size, or nullptr.
uint8_t* read_rom_file(const char* dir, const char* name, uint64_t* size);
// The program ROM image of program_rom_size bytes, assembled by the layout rows, or nullptr.
uint8_t* load_program_rom(const char* dir, const game_descriptor* game);
// The sprite ROM image of sprite_rom_size bytes, the file pairs interleaved byte by byte.
uint8_t* load_sprite_roms(const char* dir, const game_descriptor* game);
// Swaps the two bytes of every 16-bit word; an odd last byte stays.
void swap_bytes16(uint8_t* data, uint64_t length);

// Allocation that cannot fail quietly: no memory prints an "error: " line and ends the run
// with status 1.
void* host_alloc(size_t size);
void* host_calloc(size_t size);
void* host_realloc(void* p, size_t size);
