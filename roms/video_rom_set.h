// The project's ROM set graphics handed to video as the host hands them over: the sprite
// pairs interleaved into one image, the fix ROMs and the line table as stored. Shared by the
// graphics tests and the renderer benchmark.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "roms/rom_file.h"
#include "video/video.h"

// Even bytes from the first file of a pair, odd from the second, pair after pair.
inline std::vector<uint8_t> rom_set_sprite_image() {
    std::vector<uint8_t> image;
    for (int p = 1; p <= 5; p += 2) {
        auto even = load_rom("swc12-spr" + std::to_string(p) + ".bin");
        auto odd = load_rom("swc12-spr" + std::to_string(p + 1) + ".bin");
        for (size_t i = 0; i < even.size() && i < odd.size(); i++) {
            image.push_back(even[i]);
            image.push_back(odd[i]);
        }
    }
    return image;
}

inline void rom_set_video_init() {
    auto image = rom_set_sprite_image();
    auto fix = load_rom("swc12-text.bin");
    auto sys = load_rom("systext.bin");
    auto lines = load_rom("syszoom.bin");
    video_init(image.data(), image.size(), fix.data(), fix.size(), sys.data(), sys.size(),
               lines.data(), lines.size(), 0);
}
