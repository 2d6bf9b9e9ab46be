// The line renderer: sprites (position, chains, shrink, line table, flips, animation, limit)
// and the fix layer (ROM selection, tile limit, bank types).
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "video/palette.h"
#include "video/video.h"
#include "video/video_state.h"

namespace {

constexpr uint32_t backdrop = 0xFF123456;
constexpr int tile_solid = 1;      // every pixel code 1
constexpr int tile_columns = 2;    // column k has code k + 1, column 15 transparent
constexpr int tile_diagonal = 3;   // row j has one pixel, code 1, at column j
constexpr int cache_tiles = 64;

// Palette entry 16p + k reads back as p and k, so a pixel tells its palette and colour code.
uint32_t colour(int p, int k) { return 0xFF000000u | uint32_t(p) << 8 | uint32_t(k); }

struct Renderer : ::testing::Test {
    void SetUp() override {
        video_free();
        video_reset();
        palette_select_bank(0);
        video_select_system_fix(1);
        fix_bank_enabled = 0;
        fix_bank_type = 0;
        for (int b = 0; b < 2; b++)
            for (int i = 0; i < palette_entries; i++)
                palette_argb[b][i] = colour(i >> 4, i & 15) | b << 20;
        palette_argb[0][backdrop_entry] = backdrop;
        palette_argb[1][backdrop_entry] = backdrop;

        sprite_tiles = static_cast<uint8_t*>(calloc(cache_tiles, 256));
        sprite_tile_mask = cache_tiles - 1;
        for (int i = 0; i < 256; i++) sprite_tiles[tile_solid * 256 + i] = 1;
        for (int j = 0; j < 16; j++) {
            for (int k = 0; k < 15; k++)
                sprite_tiles[tile_columns * 256 + 16 * j + k] = uint8_t(k + 1);
            sprite_tiles[tile_diagonal * 256 + 17 * j] = 1;
        }
        for (int n = 16; n < cache_tiles; n++)
            for (int i = 0; i < 256; i++) sprite_tiles[n * 256 + i] = uint8_t(n % 15 + 1);

        // System fix: blank but for tile 0 (code 2 on its left half). Game fix: empty.
        system_fix_tiles = static_cast<uint8_t*>(calloc(system_fix_tile_count, 64));
        for (int r = 0; r < 8; r++)
            for (int p = 0; p < 4; p++) system_fix_tiles[8 * r + p] = 2;
        fix_tile_count = 8;
        fix_tiles = static_cast<uint8_t*>(calloc(fix_tile_count, 64));

        for (int u = 0; u < 256; u++) line_table[255 * 256 + u] = uint8_t(u);
        // System fix map: tile 0 points at a code-2 tile; clear it to an unused blank tile.
        for (int c = 0; c < 40; c++)
            for (int r = 0; r < 32; r++) vram[vram_fix_map + 32 * c + r] = 0x0100;
    }
    void TearDown() override {
        video_free();
        video_reset();
        fix_bank_enabled = 0;
        fix_bank_type = 0;
        video_select_system_fix(1);
        palette_select_bank(0);
    }

    // Sprite j at x and screen line sy, its tile row r in palette r (so a pixel tells the row).
    void put_sprite(int j, int x, int sy, int height, int hs, int vs, int tile, uint16_t attr = 0,
                    bool chain = false) {
        int p = (512 - (sy + 16)) & 511;
        vram[vram_shrink + j] = uint16_t(hs << 8 | vs);
        vram[vram_vertical + j] = uint16_t(p << 7 | (chain ? 0x40 : 0) | height);
        vram[vram_horizontal + j] = uint16_t(x << 7);
        for (int r = 0; r < 32; r++) {
            vram[64 * j + 2 * r] = uint16_t(tile);
            vram[64 * j + 2 * r + 1] = uint16_t(r << 8 | attr);
        }
    }
    void chain_sprite(int j, int hs, int tile) {
        put_sprite(j, 0, -16, 0, hs, 0, tile, 0, true);
        vram[vram_vertical + j] = 0x40;   // position and height bits are the head's business
    }
    std::vector<uint32_t> line(int y) {
        std::vector<uint32_t> row(screen_width);
        video_draw_line(y, row.data());
        return row;
    }
    // The tile row and pixel row a diagonal-tile sprite at x shows: (palette, offset of its pixel).
    std::pair<int, int> probe(const std::vector<uint32_t>& row, int x) {
        for (int i = 0; i < 16; i++)
            if (row[x + i] != backdrop) return {int(row[x + i] >> 8 & 0xFF), i};
        return {-1, -1};
    }
};

TEST_F(Renderer, EmptyVideoRamDrawsFixTileZeroEverywhere) {
    video_reset();
    auto row = line(50);
    for (int x = 0; x < screen_width; x++)
        ASSERT_EQ(row[x], (x & 7) < 4 ? colour(0, 2) : backdrop) << x;
    for (int r = 0; r < 8; r++) fix_tiles[8 * r + 3] = 5;
    video_select_system_fix(0);
    row = line(50);
    for (int x = 0; x < screen_width; x++)
        ASSERT_EQ(row[x], (x & 7) == 3 ? colour(0, 5) : backdrop) << x;
}

TEST_F(Renderer, HorizontalShrinkAndFlip) {
    const uint32_t none = 0;
    // clang-format off
    struct { int hs; uint16_t attr; std::vector<uint32_t> codes; } cases[] = {
        {0, 0, {9}},                                   // column 8 only
        {0, 1, {8}},                                   // flipped: column 7
        {3, 0, {3, 5, 9, 13}},                         // columns 2, 4, 8, 12
        {3, 1, {14, 12, 8, 4}},                        // columns 13, 11, 7, 3
        {13, 0, {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 13, 14, 15, none}},   // all but 5 and 11
        {15, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, none}},
        {15, 1, {none, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
    };
    // clang-format on
    for (auto& c : cases) {
        put_sprite(0, 100, 0, 1, c.hs, 255, tile_columns, c.attr);
        auto row = line(5);
        for (size_t i = 0; i < c.codes.size(); i++)
            EXPECT_EQ(row[100 + i], c.codes[i] ? colour(5 >> 4, c.codes[i]) : backdrop)
                << "hs " << c.hs << " attr " << c.attr << " pixel " << i;
        EXPECT_EQ(row[100 + c.codes.size()], backdrop) << "hs " << c.hs;
        EXPECT_EQ(row[99], backdrop);
    }
    // Every shrink row is hs + 1 pixels wide.
    for (int hs = 0; hs < 16; hs++) {
        put_sprite(0, 50, 0, 1, hs, 255, tile_solid);
        auto row = line(0);
        int width = 0;
        for (uint32_t p : row) width += p != backdrop;
        EXPECT_EQ(width, hs + 1) << "hs " << hs;
    }
}

TEST_F(Renderer, ChainsPlaceEachSpriteAfterThePrevious) {
    put_sprite(0, 10, 0, 2, 15, 255, tile_solid);
    chain_sprite(1, 7, tile_columns);   // its own tile map, its own shrink
    chain_sprite(2, 15, tile_solid);
    auto row = line(20);
    for (int x = 10; x < 26; x++) EXPECT_EQ(row[x], colour(1, 1)) << x;
    uint32_t cols7[] = {1, 3, 5, 7, 9, 11, 13, 15};   // hs 7: the even columns
    for (int i = 0; i < 8; i++) EXPECT_EQ(row[26 + i], colour(1, cols7[i])) << 26 + i;
    for (int x = 34; x < 50; x++) EXPECT_EQ(row[x], colour(1, 1)) << x;
    EXPECT_EQ(row[50], backdrop);
    EXPECT_EQ(line(32)[10], backdrop);   // the chain ends with the head's height

    // Wrapping past 511: the head's last four columns show at 0-3, the chained one right after.
    SetUp();
    put_sprite(0, 500, 0, 1, 15, 255, tile_solid);
    chain_sprite(1, 15, tile_solid);
    row = line(0);
    for (int x = 0; x < 20; x++) EXPECT_EQ(row[x], colour(0, 1)) << x;
    EXPECT_EQ(row[20], backdrop);

    // A chain after a head of height 0, and a chain bit on sprite 0, draw nothing.
    SetUp();
    put_sprite(0, 10, 0, 0, 15, 255, tile_solid);
    chain_sprite(1, 15, tile_solid);
    EXPECT_EQ(line(0), std::vector<uint32_t>(screen_width, backdrop));
    SetUp();
    chain_sprite(0, 15, tile_solid);
    EXPECT_EQ(line(0), std::vector<uint32_t>(screen_width, backdrop));
}

TEST_F(Renderer, DeadZoneAndLeftEdge) {
    struct {
        int x;
        int first, last;
    } cases[] = {
        // drawn screen span [first, last)
        {304, 304, 320}, {310, 310, 320}, {320, 0, 0},  {496, 0, 0},
        {497, 0, 1},     {500, 0, 4},     {511, 0, 15},
    };
    for (auto& c : cases) {
        put_sprite(0, c.x, 0, 1, 15, 255, tile_solid);
        auto row = line(0);
        for (int x = 0; x < screen_width; x++)
            ASSERT_EQ(row[x] != backdrop, x >= c.first && x < c.last)
                << "sprite x " << c.x << " pixel " << x;
    }
}

TEST_F(Renderer, NinetySixSpritesALine) {
    struct {
        int off_line;
        int dead;
        int drawn_first, drawn_last;
        const char* what;
    } cases[] = {
        {0, 0, 0, 96, "the first 96 in index order"},
        {0, 1, 1, 96, "a sprite in the dead zone still counts"},
        {10, 0, 10, 100, "sprites off the line do not count"},
    };
    for (auto& c : cases) {
        SetUp();
        for (int j = 0; j < 100; j++)
            put_sprite(j, 3 * j, j < c.off_line ? 100 : 0, 1, 0, 255, tile_solid);
        if (c.dead) vram[vram_horizontal] = 400 << 7;
        auto row = line(0);
        for (int j = 0; j < 100; j++)
            EXPECT_EQ(row[3 * j] != backdrop, j >= c.drawn_first && j < c.drawn_last)
                << c.what << ": " << j;
    }
}

TEST_F(Renderer, VerticalPositionAndTileRows) {
    struct {
        uint16_t v;
        int y;
        int tile_row, pixel_row;
        const char* what;
    } cases[] = {
        {0xF802, 0, 0, 0, "p 496: top at screen line 0"},
        {0xF802, 31, 1, 15, "height 2 ends at line 31"},
        {0xF802, 32, -1, -1, "and not past it"},
        {0x0002, 0, 1, 0, "p 0 is line 512 = 0: screen line 0 shows sprite line 16"},
        {0x0002, 15, 1, 15, ""},
        {0x0002, 16, -1, -1, ""},
        {0x7820, 0, 16, 0, "sprite line 256 reads the table backwards: tile row 16"},
        {0x7820, 1, 16, 1, ""},
        {0x7820, 16, 17, 0, ""},
        {0x1404, 0, 3, 8, "p 40: lines 472-535 wrap past 511"},
        {0x1404, 7, 3, 15, ""},
        {0x1404, 8, -1, -1, ""},
    };
    for (auto& c : cases) {
        put_sprite(0, 40, 0, 0, 15, 255, tile_diagonal);
        vram[vram_vertical] = c.v;
        auto got = probe(line(c.y), 40);
        EXPECT_EQ(got, std::make_pair(c.tile_row, c.pixel_row))
            << c.what << " v " << c.v << " line " << c.y;
    }
}

TEST_F(Renderer, LineTableDrivesVerticalShrink) {
    // Height 33 with vs 3: 4 lines forwards, 4 backwards with t inverted, again and again.
    for (int u = 0; u < 4; u++) line_table[3 * 256 + u] = uint8_t(u);
    put_sprite(0, 40, 0, 33, 15, 3, tile_diagonal);
    std::pair<int, int> expect[8] = {{0, 0},   {0, 1},   {0, 2},   {0, 3},
                                     {31, 12}, {31, 13}, {31, 14}, {31, 15}};
    for (int y = 0; y < 24; y++) EXPECT_EQ(probe(line(y), 40), expect[y % 8]) << "line " << y;
    EXPECT_EQ(probe(line(200), 40), expect[200 % 8]);

    // A shrunk row of the table (every other line) picks the rows it names.
    for (int u = 0; u < 256; u++) line_table[127 * 256 + u] = uint8_t(2 * u);
    put_sprite(0, 40, 0, 2, 15, 127, tile_diagonal);
    EXPECT_EQ(probe(line(3), 40), std::make_pair(0, 6));
    EXPECT_EQ(probe(line(9), 40), std::make_pair(1, 2));
}

TEST_F(Renderer, TileNumberAnimationFlipsAndMask) {
    // clang-format off
    struct { uint16_t tile; uint16_t attr; uint8_t anim; int drawn; } cases[] = {
        {0x10, 0x08, 13, 0x15},    // 8 steps: low 3 bits from the counter
        {0x10, 0x04, 13, 0x11},    // 4 steps: low 2 bits
        {0x10, 0x0C, 13, 0x15},    // 8 steps win
        {0x17, 0x08, 0, 0x10},
        {0x1F, 0x04, 6, 0x1E},
        {0x0011, 0x30, 0, 0x11},   // bits 19-16 from the attribute, then the mask wraps
        {0x0051, 0x00, 0, 0x11},
    };
    // clang-format on
    for (auto& c : cases) {
        anim_counter = c.anim;
        put_sprite(0, 40, 0, 1, 15, 255, c.tile, c.attr);
        EXPECT_EQ(line(0)[45], colour(0, c.drawn % 15 + 1)) << c.tile << " " << c.attr;
    }
    put_sprite(0, 40, 0, 1, 15, 255, tile_diagonal, 0x02);   // vertical flip
    EXPECT_EQ(probe(line(0), 40), std::make_pair(0, 15));
    EXPECT_EQ(probe(line(15), 40), std::make_pair(0, 0));
    put_sprite(0, 40, 0, 1, 15, 255, tile_diagonal, 0x03);   // both flips
    EXPECT_EQ(probe(line(2), 40), std::make_pair(0, 2));     // row 13's pixel, mirrored
}

TEST_F(Renderer, FixLayerTilesPalettesAndLimit) {
    video_select_system_fix(0);
    for (int i = 0; i < 64; i++) fix_tiles[5 * 64 + i] = 6;
    put_sprite(0, 64, 0, 1, 15, 255, tile_solid);
    vram[vram_fix_map + 32 * 8 + 2] = 0x3005;   // column 8, row 2: palette 3, tile 5
    vram[vram_fix_map + 32 * 9 + 2] = 0x3008;   // tile 8: past the ROM, nothing drawn
    auto row = line(0);
    for (int x = 64; x < 72; x++) EXPECT_EQ(row[x], colour(3, 6)) << x;
    for (int x = 72; x < 80; x++) EXPECT_EQ(row[x], colour(0, 1)) << x;   // the sprite shows
    EXPECT_EQ(line(8)[64], colour(0, 1));   // row 3 of the map is tile 0x100: past the ROM
}

TEST_F(Renderer, FixBanks) {
    free(fix_tiles);
    fix_tile_count = 0x4000;
    fix_tiles = static_cast<uint8_t*>(calloc(fix_tile_count, 64));
    for (uint32_t n = 0; n < fix_tile_count; n++)
        for (int i = 0; i < 64; i++) fix_tiles[n * 64 + i] = uint8_t((n >> 12) + 1);
    for (int c = 0; c < 40; c++)
        for (int r = 0; r < 32; r++) vram[vram_fix_map + 32 * c + r] = 0x0005;
    video_select_system_fix(0);
    fix_bank_enabled = 1;

    // Type 2: column 7 is the second of group 1, bits 9-8 of its word; the row word is r - 1.
    fix_bank_type = 2;
    vram[vram_fix_banks + 32 * 1 + 1] = 0x0100;   // r = 2: column 7 bank 1 ^ 3 = 2
    auto row = line(0);
    EXPECT_EQ(row[8 * 7], colour(0, 3));
    EXPECT_EQ(row[8 * 6], colour(0, 4));   // bits 0: bank 3
    EXPECT_EQ(row[8 * 8], colour(0, 4));

    // Type 1: the list holds 0, then 2 from the marker at k = 2 onward; r - 2 indexes it.
    for (int k = 0; k < 0xE0; k++) vram[vram_fix_banks + k] = 0;
    fix_bank_type = 1;
    vram[vram_fix_banks + 2] = 0x0200;
    vram[vram_fix_banks + 0x80 + 2] = 0xFF02;
    EXPECT_EQ(line(0)[0], colour(0, 4));   // r 2: entry 0 = 0, bank 3
    EXPECT_EQ(line(8)[0], colour(0, 2));   // r 3: entry 1 = 2, bank 1
    EXPECT_EQ(line(200)[0], colour(0, 2));

    // A marker at every step but the first: each one fills two entries, so the last marker's
    // second entry would be the 33rd and is dropped. Step s holds bank value s & 3.
    for (int k = 2; k < 0x80; k += 2) {
        vram[vram_fix_banks + k] = 0x0200;
        vram[vram_fix_banks + 0x80 + k] = uint16_t(0xFF00 | (k / 2 & 3));
    }
    // clang-format off
    struct { int y; int code; } list_rows[] = {
        {0, 4},          // r 2: entry 0 = 0 (the unmarked first step), bank 3
        {8, 3},          // r 3: entry 1, step 1: bank 1 ^ 3
        {16, 3},         // r 4: entry 2, step 1 again
        {8 * 27, 2},     // r 29: entry 27, step 14: bank 2 ^ 3
    };
    // clang-format on
    for (auto& c : list_rows) EXPECT_EQ(line(c.y)[0], colour(0, c.code)) << "line " << c.y;

    // Banks are not enabled for the system ROM.
    video_select_system_fix(1);
    EXPECT_EQ(line(8)[0], backdrop);   // system tile 5 is blank
    fix_bank_enabled = 0;
    video_select_system_fix(0);
    EXPECT_EQ(line(8)[0], colour(0, 1));
}

TEST_F(Renderer, PaletteBankSwitchAffectsLaterLinesOnly) {
    put_sprite(0, 0, 0, 2, 15, 255, tile_solid);
    std::vector<uint32_t> first(screen_width), second(screen_width);
    video_draw_line(0, first.data());
    palette_select_bank(1);
    video_draw_line(1, second.data());
    EXPECT_EQ(first[0], colour(0, 1));
    EXPECT_EQ(second[0], colour(0, 1) | 1 << 20);
}

}   // namespace
