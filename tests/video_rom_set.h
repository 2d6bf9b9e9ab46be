// The project's ROM set graphics handed to video as the host hands them over: the sprite
// pairs interleaved into one image, the fix ROMs and the line table as stored. Shared by the
// graphics tests and the renderer benchmark.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "video/video.h"

inline std::vector<uint8_t> rom_set_file(const std::string& name) {
    std::vector<uint8_t> data;
    FILE* f = fopen((std::string(HALVORN_ROM_DIR) + "/" + name).c_str(), "rb");
    if (!f) return data;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
    fclose(f);
    return data;
}

// Even bytes from the first file of a pair, odd from the second, pair after pair.
inline std::vector<uint8_t> rom_set_sprite_image() {
    std::vector<uint8_t> image;
    for (int p = 1; p <= 5; p += 2) {
        auto even = rom_set_file("swc12-spr" + std::to_string(p) + ".bin");
        auto odd = rom_set_file("swc12-spr" + std::to_string(p + 1) + ".bin");
        for (size_t i = 0; i < even.size() && i < odd.size(); i++) {
            image.push_back(even[i]);
            image.push_back(odd[i]);
        }
    }
    return image;
}

inline void rom_set_video_init() {
    auto image = rom_set_sprite_image();
    auto fix = rom_set_file("swc12-text.bin");
    auto sys = rom_set_file("systext.bin");
    auto lines = rom_set_file("syszoom.bin");
    video_init(image.data(), image.size(), fix.data(), fix.size(), sys.data(), sys.size(),
               lines.data(), lines.size(), 0);
}
