// The guest code the translator reads: the program ROM's fixed megabyte, bank 0 of the banked
// window and the system ROM, as the bus shows them after a reset with the game's vectors.
//
//  region     guest range           bytes from
//  program    $000000-$0FFFFF       program image $000000-$0FFFFF
//  banked     $200000-$2FFFFF       program image $100000-$1FFFFF (bank 0)
//  system     $C00000-$CFFFFF       system ROM, 128 KB mirrored through the megabyte
#pragma once

#include <cstdint>
#include <map>

enum code_region : uint8_t { region_none, region_program, region_banked, region_system };

struct code_image {
    const uint8_t* program = nullptr;   // guest byte order
    uint64_t program_size = 0;
    const uint8_t* system = nullptr;   // guest byte order
    uint64_t system_size = 0;
    // Words of a guest program outside any ROM (a test's instruction in RAM); looked up first.
    const std::map<uint32_t, uint16_t>* extra_words = nullptr;
};

// The region of a 24-bit guest address.
code_region image_region(uint32_t address);
// The word at an even guest address, or false where the region has no byte for it.
bool image_word(const code_image& image, uint32_t address, uint16_t* word);
