// The fingerprint that ties translated routines to the ROM bytes they were made from.
#include <gtest/gtest.h>

#include <vector>

#include "translated/fingerprint.h"

// Hashes a made-up program image and system image once, then flips one bit per table row, hashes
// again and checks whether the result moves away from that base. The rows share both images, so
// each one has to leave them as it found them.
TEST(Fingerprint, EveryByteThatIsTranslatedCounts) {
    // The program size is three bytes past a multiple of eight, which puts offset 0x100002 in the
    // tail; the system image runs 64 KB beyond its 128 KB limit.
    std::vector<uint8_t> program(0x100003, 0x4E), system(0x30000, 0x71);
    const uint64_t base =
        translation_fingerprint(program.data(), program.size(), system.data(), system.size());
    struct {
        bool in_system;
        size_t at;
        bool counts;
        const char* shows;
    } cases[] = {
        {false, 0, true, "the first program byte"},
        {false, 0xFFFF0, true, "a byte inside a 64-bit word"},
        {false, 0x100002, true, "a byte of the tail past the last whole word"},
        {true, 5, true, "a system ROM byte"},
        {true, 0x1FFFF, true, "the last byte of the system ROM's 128 KB"},
        {true, 0x20000, false, "past 128 KB the system ROM is not translated"},
    };
    for (auto& c : cases) {
        std::vector<uint8_t>& v = c.in_system ? system : program;
        v[c.at] ^= 0x01;
        uint64_t h =
            translation_fingerprint(program.data(), program.size(), system.data(), system.size());
        EXPECT_EQ(h != base, c.counts) << c.shows;
        // A second XOR restores the byte.
        v[c.at] ^= 0x01;
    }
    EXPECT_EQ(translation_fingerprint(program.data(), program.size(), system.data(), system.size()),
              base);
    EXPECT_NE(
        translation_fingerprint(program.data(), program.size() - 1, system.data(), system.size()),
        base)
        << "a shorter image";
}
