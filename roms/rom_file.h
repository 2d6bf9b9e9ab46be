// A file of the built ROM set, whole; empty when it cannot be read. Shared by the tests and
// the benchmarks (only HALVORN_ROM_DIR is needed).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

inline std::vector<uint8_t> load_rom(const std::string& name) {
    std::vector<uint8_t> data;
    std::string path = std::string(HALVORN_ROM_DIR) + "/" + name;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        uint8_t buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
        fclose(f);
    }
    return data;
}
