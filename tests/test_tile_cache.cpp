// Tile decoding and video start-up: tile formats, cache sizes, fix banks, short images.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "video/palette.h"
#include "video/video.h"
#include "video/video_state.h"

namespace {

// Shared cleanup for tests that work on global video state. TearDown also runs after an ASSERT has
// ended a test early, so neither a replaced allocator nor a filled cache reaches the next test.
struct TileCache : ::testing::Test {
    void TearDown() override {
        video_cache_calloc = calloc;
        video_free();
    }
};

// A fix tile is 32 bytes for 8x8 pixels, two pixels a byte. Each run of eight bytes fills one pair
// of columns from top to bottom: bytes 16-23 columns 0-1, 24-31 columns 2-3, 0-7 columns 4-5, 8-15
// columns 6-7. Byte 16 + 7 holding 0x10 thus gives pixel 56 = 0 and pixel 57 = 1.
TEST_F(TileCache, FixTileRows) {
    // clang-format off
    struct { int byte; uint8_t value; int row, col; uint8_t left, right; } cases[] = {
        {16, 0x21, 0, 0, 1, 2},   // columns 0, 1: low nibble left
        {24, 0x43, 0, 2, 3, 4},
        {0, 0x21, 0, 4, 1, 2},
        {8, 0xF5, 0, 6, 5, 15},
        {16 + 7, 0x10, 7, 0, 0, 1},
        {3, 0x0E, 3, 4, 14, 0},
    };
    // clang-format on
    for (auto& c : cases) {
        // Only one byte is nonzero, so a pixel written to the wrong place shows up as well as a
        // missing one.
        std::vector<uint8_t> rom(32);
        rom[c.byte] = c.value;
        uint8_t* t = unpack_fix_tiles(rom.data(), rom.size());
        for (int i = 0; i < 64; i++) {
            uint8_t want = i == 8 * c.row + c.col       ? c.left
                           : i == 8 * c.row + c.col + 1 ? c.right
                                                        : 0;
            ASSERT_EQ(t[i], want) << "byte " << c.byte << " pixel " << i;
        }
        free(t);
    }
}

// 127 bytes hold three whole tiles, and the 31 bytes left over make no fourth. An image of 20
// bytes is less than one tile and counts as none.
TEST_F(TileCache, FixRomOfPartialTiles) {
    std::vector<uint8_t> rom(32 * 3 + 31, 0x11);
    uint8_t* t = unpack_fix_tiles(rom.data(), rom.size());
    for (int i = 0; i < 3 * 64; i++) ASSERT_EQ(t[i], 1);
    free(t);
    std::vector<uint8_t> tiny(20, 0x11);
    video_init(nullptr, 0, tiny.data(), tiny.size(), nullptr, 0, nullptr, 0, 0);
    EXPECT_EQ(fix_tile_count, 0u);
}

// A sprite tile is 128 bytes for 16x16 pixels, unpacked to one byte a pixel. Bytes 64-127 hold the
// left half and 0-63 the right, four bytes a row, with bit 0 leftmost. Within the four, bytes 0,
// 2, 1, 3 give colour bits 0 to 3. Byte 64 + 4 * 9 + 3 with bit 2 set is therefore row 9, column
// 2, colour 8: pixel 146.
TEST_F(TileCache, SpriteTilePixels) {
    // clang-format off
    struct { std::vector<std::pair<int, uint8_t>> bytes; int row, col; uint8_t code; } cases[] = {
        {{{64, 0x01}, {66, 0x01}}, 0, 0, 3},    // first file's bytes: colour bits 0, 1
        {{{0, 0x80}, {1, 0x80}}, 0, 15, 5},     // right half, bit 7 rightmost
        {{{65, 0x01}, {67, 0x01}}, 0, 0, 12},   // second file's bytes: colour bits 2, 3
        {{{64 + 4 * 9 + 3, 0x04}}, 9, 2, 8},
        {{{4 * 15 + 2, 0x01}}, 15, 8, 2},
    };
    // clang-format on
    for (auto& c : cases) {
        std::vector<uint8_t> image(128);
        for (auto [at, v] : c.bytes) image[at] = v;
        unpack_sprite_tiles(image.data(), image.size());
        for (int i = 0; i < 256; i++)
            ASSERT_EQ(sprite_tiles[i], i == 16 * c.row + c.col ? c.code : 0) << "pixel " << i;
        video_free();
    }
}

// The mask is the tile count rounded up to a power of two, less one: 5 * 128 + 64 bytes hold five
// whole tiles, the cache gets eight and the mask is 7. The half tile is dropped, and tiles 5-7
// stay blank. With no whole tile there is still one blank tile, so mask 0 remains a valid index.
TEST_F(TileCache, SpriteCacheIsAPowerOfTwoOfTiles) {
    struct {
        uint64_t size;
        uint32_t mask;
        uint64_t rom_tiles;
    } cases[] = {
        {128, 0, 1}, {3 * 128, 3, 3},      {100, 0, 0},
        {0, 0, 0},   {5 * 128 + 64, 7, 5}, {1024 * 128, 1023, 1024},
    };
    for (auto& c : cases) {
        std::vector<uint8_t> image(c.size, 0xFF);
        EXPECT_EQ(unpack_sprite_tiles(image.data(), image.size()), c.mask) << c.size;
        ASSERT_NE(sprite_tiles, nullptr);
        EXPECT_EQ(sprite_tile_mask, c.mask);
        for (uint64_t i = 0; i < (uint64_t(c.mask) + 1) * 256; i++)
            ASSERT_EQ(sprite_tiles[i], i < c.rom_tiles * 256 ? 15 : 0) << c.size << " byte " << i;
        video_free();
    }
}

TEST_F(TileCache, FixBanksOnlyForLargerRoms) {
    struct {
        int type;
        uint64_t size;
        int enabled;
    } cases[] = {
        {1, 0x20000, 0}, {2, 0x20000, 0}, {1, 0x20020, 1}, {2, 0x40000, 1}, {0, 0x40000, 0},
    };
    // The cases share the globals without a video_free between them, so the last one also checks
    // that type 0 clears the flag the case before it set.
    for (auto& c : cases) {
        std::vector<uint8_t> rom(c.size);
        video_init(nullptr, 0, rom.data(), rom.size(), nullptr, 0, nullptr, 0, c.type);
        EXPECT_EQ(fix_bank_enabled, c.enabled) << c.type << " " << c.size;
        EXPECT_EQ(fix_tile_count, c.size / 32);
    }
}

TEST_F(TileCache, InitSetsPaletteAndFreeClearsCaches) {
    palette_ram[1][5] = 0x7FFF;
    // Put out of step with the raw word, so the later check needs video_init to write this entry.
    palette_argb[1][5] = 0;
    std::vector<uint8_t> sprites(256), fix(64), sys(0x20000), lines(0x10000, 0x5A);
    EXPECT_EQ(video_init(sprites.data(), sprites.size(), fix.data(), fix.size(), sys.data(),
                         sys.size(), lines.data(), lines.size(), 0),
              0);
    EXPECT_EQ(palette_argb[1][5], 0xFF040404u);
    EXPECT_EQ(palette_ram[1][5], 0x7FFF);   // raw words are not touched
    EXPECT_EQ(line_table[0xFFFF], 0x5A);
    EXPECT_NE(sprite_tiles, nullptr);
    video_free();
    EXPECT_EQ(sprite_tiles, nullptr);
    EXPECT_EQ(fix_tiles, nullptr);
    EXPECT_EQ(system_fix_tiles, nullptr);
    palette_ram[1][5] = 0;
}

// Short images are read only as far as they reach; the exact-size heap buffers let the
// sanitizer catch any read past them.
TEST_F(TileCache, ShortSystemFixAndLineTableImages) {
    std::vector<uint8_t> sys(64 + 16, 0x33);   // two whole tiles and a part
    std::vector<uint8_t> lines(100, 0x7E);
    video_init(nullptr, 0, nullptr, 0, sys.data(), sys.size(), lines.data(), lines.size(), 0);
    ASSERT_NE(system_fix_tiles, nullptr);
    for (uint64_t i = 0; i < system_fix_tile_count * 64; i++)
        ASSERT_EQ(system_fix_tiles[i], i < 128 ? 3 : 0) << i;
    for (uint64_t i = 0; i < line_table_size; i++)
        ASSERT_EQ(line_table[i], i < 100 ? 0x7E : 0) << i;

    // Sizes without pointers must not cause a read, and the 3s and 0x7Es of the first call must be
    // gone.
    video_init(nullptr, 0, nullptr, 0, nullptr, 0x20000, nullptr, 0x10000, 0);   // no images
    ASSERT_NE(system_fix_tiles, nullptr);
    EXPECT_EQ(system_fix_tiles[0], 0);
    EXPECT_EQ(line_table[0], 0);
    uint32_t row[screen_width];
    video_draw_line(0, row);   // draws backdrop only, reads nothing it does not own
    EXPECT_EQ(row[0], 0xFF040404u);
}

void* failing_calloc(size_t, size_t) { return nullptr; }

TEST_F(TileCache, FailedAllocationsLeaveLayersOut) {
    video_cache_calloc = failing_calloc;
    std::vector<uint8_t> sprites(128 * 4, 0xFF), fix(64, 0x11), sys(0x20000, 0x11);
    EXPECT_EQ(video_init(sprites.data(), sprites.size(), fix.data(), fix.size(), sys.data(),
                         sys.size(), nullptr, 0, 0),
              0);
    EXPECT_EQ(sprite_tiles, nullptr);
    // A one-tile cache has mask 0 too, so only the null pointer tells that the sprite layer is
    // absent.
    EXPECT_EQ(sprite_tile_mask, 0u);
    EXPECT_EQ(fix_tiles, nullptr);
    EXPECT_EQ(fix_tile_count, 0u);
    EXPECT_EQ(system_fix_tiles, nullptr);
    // A sprite on every line and a fix map pointing at tile 0: nothing but the backdrop.
    vram[vram_vertical] = 0x0020;
    // Set after video_init, which rewrites converted palette entries.
    palette_argb[0][backdrop_entry] = 0xFF123456;
    for (int sys_fix : {1, 0}) {
        video_select_system_fix(sys_fix);
        uint32_t row[screen_width];
        video_draw_line(100, row);
        for (uint32_t p : row) ASSERT_EQ(p, 0xFF123456u);
    }
    // TearDown resets only the allocator and the caches, so the test sets these globals itself.
    video_select_system_fix(1);
    vram[vram_vertical] = 0;
}

}   // namespace
