// Small helpers the test files share.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

inline std::string rom_dir() { return HALVORN_ROM_DIR; }
inline std::string vectors_dir() { return HALVORN_VECTORS_DIR; }

// A file of the built ROM set, whole; empty when it cannot be read.
inline std::vector<uint8_t> load_rom(const char* name) {
    std::vector<uint8_t> data;
    std::string path = rom_dir() + "/" + name;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        uint8_t buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
        fclose(f);
    }
    return data;
}
