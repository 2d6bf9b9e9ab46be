// The ROM set the build makes: every file at its name and size.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/test_support.h"

// Checks that every listed ROM file exists in the build's folder and, where the size is fixed,
// that it matches to the byte.
TEST(RomSet, EveryFileAtItsSize) {
    // clang-format off
    struct { const char* name; long size; } files[] = {
        {"sysprog-a.bin", 0x20000},  {"systext.bin", 0x20000},    {"syssnd.bin", 0x20000},
        {"syszoom.bin", 0x10000},    {"swc12-prog1.bin", 0x100000}, {"swc12-prog2.bin", 0x400000},
        {"swc12-text.bin", 0x20000}, {"swc12-snd.bin", 0x20000},
        {"swc12-spr1.bin", -1}, {"swc12-spr2.bin", -1}, {"swc12-spr3.bin", -1},
        {"swc12-spr4.bin", -1}, {"swc12-spr5.bin", -1}, {"swc12-spr6.bin", -1},
        {"swc12-pcm1.bin", -1}, {"swc12-pcm2.bin", -1}, {"swc12-pcm3.bin", -1},
    };
    // clang-format on
    long sprite_total = 0;
    for (auto& f : files) {
        struct stat st;
        std::string path = rom_dir() + "/" + f.name;
        // Stops at the first missing file, because st holds nothing usable when stat fails.
        ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
        // A size of -1 marks a file whose length may vary, so only its presence is required.
        if (f.size >= 0) { EXPECT_EQ(st.st_size, f.size) << f.name; }
        if (std::string(f.name).find("spr") != std::string::npos) sprite_total += st.st_size;
    }
    EXPECT_LE(sprite_total, 0x2800000);
}
