// Palette RAM: conversion values, the address window, banks.
#include <gtest/gtest.h>

#include "core/bus.h"
#include "video/palette.h"
#include "video/video_state.h"

namespace {

// Checks how a 16-bit colour word becomes opaque ARGB and how writes reach the palette banks. The
// fixture tests write through the bus or palette_write, then compare palette_ram with its
// converted twin, palette_argb. The selected bank is shared state, so the fixture returns it to 0
// around each test.
TEST(PaletteConversion, Values) {
    struct {
        uint16_t word;
        uint32_t argb;
        const char* what;
    } cases[] = {
        {0x0000, 0xFF040404, "level 1 in every channel"},
        {0x8000, 0xFF000000, "dark bit: black"},
        {0x7FFF, 0xFFFFFFFF, "white"},
        {0xFFFF, 0xFFFAFAFA, "dark white: level 62 truncates to 250"},
        {0x0F00, 0xFFF60404, "red 61"},
        {0x4F00, 0xFFFF0404, "extra red bit"},
        {0x2000, 0xFF040C04, "extra green bit"},
        {0x1000, 0xFF04040C, "extra blue bit"},
        {0x0100, 0xFF140404, "red 5"},
        {0x0050, 0xFF045504, "green 21 gives 85 exactly"},
        {0x800A, 0xFF0000A1, "blue 40 truncates 161.9"},
    };
    // The cases fit a level of nibble * 4, plus 2 for the extra bit, plus 1 without the dark bit,
    // scaled by 255 / 63 and truncated: 0x0F00 has red 15 * 4 + 1 = 61, giving 246 = 0xF6.
    for (auto& c : cases) EXPECT_EQ(palette_to_argb(c.word), c.argb) << c.what;
}

struct Palette : ::testing::Test {
    void SetUp() override {
        palette_select_bank(0);
        // Only the words are cleared; palette_argb keeps its old colours until an entry is
        // written.
        for (auto& bank : palette_ram)
            for (uint16_t& w : bank) w = 0;
    }
    void TearDown() override { palette_select_bank(0); }
};

TEST_F(Palette, WindowRepeatsEveryEightKilobytes) {
    bus_slow_write16(0x400000, 0x1234);
    EXPECT_EQ(bus_slow_read16(0x402000), 0x1234);
    EXPECT_EQ(bus_slow_read16(0x7FE000), 0x1234);
    // 0x7FFFFE lies 0x1FFE bytes into its 8 KB repeat, which is word 0xFFF.
    bus_slow_write16(0x7FFFFE, 0x0F00);
    EXPECT_EQ(palette_ram[0][0xFFF], 0x0F00);
    EXPECT_EQ(palette_argb[0][0xFFF], 0xFFF60404u);
    // A byte write changes only its half of the word.
    bus_slow_write8(0x400001, 0xAB);
    EXPECT_EQ(palette_read(0x400000), 0x12AB);
    EXPECT_EQ(palette_argb[0][0], palette_to_argb(0x12AB));
    // The even address holds the high byte, so 0x12AB becomes 0x80AB.
    bus_slow_write8(0x400000, 0x80);
    EXPECT_EQ(palette_read(0x400000), 0x80AB);
}

TEST_F(Palette, BanksAreSeparate) {
    palette_write(0x400010, 0x7FFF);
    palette_select_bank(1);
    EXPECT_EQ(palette_read(0x400010), 0);
    palette_write(0x400010, 0x8000);
    EXPECT_EQ(palette_argb[1][8], 0xFF000000u);
    EXPECT_EQ(palette_ram[0][8], 0x7FFF);
    EXPECT_EQ(palette_argb[0][8], 0xFFFFFFFFu);
    palette_select_bank(2);   // only bit 0 counts
    EXPECT_EQ(palette_bank, 0);
    EXPECT_EQ(palette_read(0x400010), 0x7FFF);
    palette_select_bank(3);
    EXPECT_EQ(palette_bank, 1);
}

}   // namespace
