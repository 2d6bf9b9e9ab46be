// The project's ROM set graphics as video decodes them: fonts, the sprite pairs, the line table.
#include <gtest/gtest.h>

#include "roms/video_rom_set.h"
#include "video/video.h"
#include "video/video_state.h"

namespace {

struct RomSetGraphics : ::testing::Test {
    static void SetUpTestSuite() {
        ASSERT_EQ(rom_set_sprite_image().size(), 3u * 0x200000);
        ASSERT_EQ(load_rom("systext.bin").size(), 0x20000u);
        ASSERT_EQ(load_rom("syszoom.bin").size(), 0x10000u);
        rom_set_video_init();
    }
    static void TearDownTestSuite() { video_free(); }

    static const uint8_t* sprite(uint32_t n) { return sprite_tiles + (n & sprite_tile_mask) * 256; }
};

// One row of a fix tile as digits, 0 for transparent.
std::string fix_row(const uint8_t* tiles, int n, int r) {
    std::string s;
    for (int p = 0; p < 8; p++) s += char('0' + tiles[n * 64 + 8 * r + p]);
    return s;
}

TEST_F(RomSetGraphics, FontsHoldPrintableAscii) {
    for (int c = 0x21; c < 0x7F; c++) {
        int set = 0, game_set = 0;
        for (int i = 0; i < 64; i++) {
            set += system_fix_tiles[c * 64 + i] != 0;
            game_set += fix_tiles[c * 64 + i] != 0;
        }
        EXPECT_GT(set, 0) << "system character " << c;
        EXPECT_GT(game_set, 0) << "game character " << c;
    }
    for (int blank : {0x00, 0x20, 0x7F, 0xFFF})
        for (int i = 0; i < 64; i++) ASSERT_EQ(system_fix_tiles[blank * 64 + i], 0) << blank;
    // 'A' of the system font: letters code 1, shadow code 2 below and right.
    EXPECT_EQ(fix_row(system_fix_tiles, 'A', 0), "00111000");
    EXPECT_EQ(fix_row(system_fix_tiles, 'A', 1), "01022100");
    // The game's solid blocks.
    for (int code = 0; code < 16; code++)
        for (int i = 0; i < 64; i++) ASSERT_EQ(fix_tiles[(0x80 + code) * 64 + i], code);
}

TEST_F(RomSetGraphics, SpriteTilesInAllThreePairs) {
    EXPECT_EQ(sprite_tile_mask, 0xFFFFu);   // 3 x 2 MB: 49,152 tiles
    for (int i = 0; i < 256; i++) {
        ASSERT_EQ(sprite(0)[i], 0);
        ASSERT_EQ(sprite(7)[i], 7);
        ASSERT_EQ(sprite(0xC000)[i], 0) << "past the ROM";
    }
    // Test card, second pair: the top left corner mark is code 6, then the white grid line.
    const uint8_t* card = sprite(0x4100);
    for (int x = 0; x < 8; x++) EXPECT_EQ(card[x], 6) << x;
    EXPECT_EQ(card[8], 2);
    EXPECT_EQ(card[16 * 2 + 2], 11);
    // Big lettering, third pair: 'I' has its stem at columns 7-8 of its middle rows.
    const uint8_t* big_i = sprite(0x8200 + 'I');
    EXPECT_EQ(big_i[16 * 7 + 7], 1);
    EXPECT_EQ(big_i[16 * 7 + 8], 1);
    EXPECT_EQ(big_i[16 * 7 + 4], 0);
    // Ramp across: column k has code k + 1.
    for (int k = 0; k < 15; k++) EXPECT_EQ(sprite(0x40)[16 * 5 + k], k + 1);
}

TEST_F(RomSetGraphics, LineTableShrinksEvenly) {
    for (int u = 0; u < 256; u++)
        ASSERT_EQ(line_table[255 * 256 + u], u) << "vs 255 shows every line";
    for (int vs = 0; vs < 256; vs++) {
        const uint8_t* row = line_table + 256 * vs;
        EXPECT_EQ(row[0], 0);
        for (int u = 1; u <= vs; u++) {
            int step = row[u] - row[u - 1];
            // vs + 1 lines out of 256: each step skips the same number of lines, give or take one.
            ASSERT_GE(step, 256 / (vs + 1)) << vs << " " << u;
            ASSERT_LE(step, 256 / (vs + 1) + 1) << vs << " " << u;
        }
        for (int u = vs + 1; u < 256; u++) ASSERT_EQ(row[u], 0xFF) << vs << " " << u;
    }
}

}   // namespace
