// The autovectors of the ROM set's two programs: level n's handler acknowledges level n.
#include <gtest/gtest.h>

#include "roms/video_rom_set.h"

namespace {

// The files hold every 16-bit word low byte first.
uint32_t word_at(const std::vector<uint8_t>& rom, uint32_t a) { return rom[a + 1] << 8 | rom[a]; }
uint32_t long_at(const std::vector<uint8_t>& rom, uint32_t a) {
    return word_at(rom, a) << 16 | word_at(rom, a + 2);
}

// Whether the code at a holds, within its first 16 words, MOVE.W #ack, $3C000C.
bool acknowledges(const std::vector<uint8_t>& rom, uint32_t a, uint32_t ack) {
    for (uint32_t i = a; i + 8 <= a + 32 && i + 8 <= rom.size(); i += 2)
        if (word_at(rom, i) == 0x33FC && word_at(rom, i + 2) == ack &&
            word_at(rom, i + 4) == 0x003C && word_at(rom, i + 6) == 0x000C)
            return true;
    return false;
}

TEST(DemoVectors, EachAutovectorAcknowledgesItsLevel) {
    struct {
        const char* file;
        uint32_t base;
    } programs[] = {{"swc12-prog1.bin", 0x000000}, {"sysprog-a.bin", 0xC00000}};
    struct {
        uint32_t vector;
        uint32_t ack;
    } levels[] = {{0x64, 4}, {0x68, 2}, {0x6C, 1}};
    for (auto& p : programs) {
        auto rom = load_rom(p.file);
        ASSERT_GE(rom.size(), 0x80u) << p.file;
        for (auto& l : levels) {
            uint32_t handler = long_at(rom, l.vector) - p.base;
            ASSERT_LT(handler, rom.size()) << p.file << " vector $" << std::hex << l.vector;
            EXPECT_TRUE(acknowledges(rom, handler, l.ack))
                << p.file << " vector $" << std::hex << l.vector;
        }
    }
}

}   // namespace
