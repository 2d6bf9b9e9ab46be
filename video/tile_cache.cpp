// Tile decoding and video start-up: the sprite, game fix and system fix ROMs decoded once into
// caches of one byte a pixel, the line table copied, the converted palette set up.
//
// Fix tile, 32 ROM bytes, 8x8: row r is four bytes, each two pixels (low nibble on the left)
//   columns 0,1  byte 16 + r     columns 4,5  byte r
//   columns 2,3  byte 24 + r     columns 6,7  byte 8 + r
//
// Sprite tile, 128 bytes of the interleaved image, 16x16: row j takes
//   columns 0-7   bytes b0..b3 = 64 + 4j .. 67 + 4j
//   columns 8-15  bytes b0..b3 = 4j .. 4j + 3
// and column c of a half is bit c of b0 | b2 << 1 | b1 << 2 | b3 << 3 (bit 0 leftmost), so the
// pair's first file (even bytes b0, b2) holds colour bits 0-1 and the second bits 2-3.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "video/palette.h"
#include "video/video.h"
#include "video/video_state.h"

uint8_t* sprite_tiles;
uint32_t sprite_tile_mask;
uint8_t* fix_tiles;
uint64_t fix_tile_count;
uint8_t* system_fix_tiles;
int fix_bank_type;
int fix_bank_enabled;
int fix_use_system = 1;
uint8_t line_table[line_table_size];
void* (*video_cache_calloc)(size_t, size_t) = calloc;

namespace {

// The largest cache whose tile count and mask still fit 32 bits.
constexpr uint64_t sprite_tiles_max = uint64_t(1) << 31;

void decode_fix_tile(const uint8_t* src, uint8_t* dst) {
    static constexpr int column_pair_byte[4] = {16, 24, 0, 8};
    for (int r = 0; r < 8; r++) {
        for (int p = 0; p < 4; p++) {
            uint8_t b = src[column_pair_byte[p] + r];
            dst[8 * r + 2 * p] = b & 15;
            dst[8 * r + 2 * p + 1] = b >> 4;
        }
    }
}

void decode_sprite_half(const uint8_t* b, uint8_t* dst) {
    for (int c = 0; c < 8; c++) {
        dst[c] = uint8_t((b[0] >> c & 1) | (b[2] >> c & 1) << 1 | (b[1] >> c & 1) << 2 |
                         (b[3] >> c & 1) << 3);
    }
}

void decode_sprite_tile(const uint8_t* src, uint8_t* dst) {
    for (int j = 0; j < 16; j++) {
        decode_sprite_half(src + 64 + 4 * j, dst + 16 * j);
        decode_sprite_half(src + 4 * j, dst + 16 * j + 8);
    }
}

// Decodes the whole tiles of a ROM of `size` bytes into a zero-filled cache of `tiles` tiles;
// tiles past the ROM stay transparent. Null when the cache cannot be had.
uint8_t* decode_fix_rom(const uint8_t* data, uint64_t size, uint64_t tiles) {
    uint8_t* cache = static_cast<uint8_t*>(video_cache_calloc(tiles ? tiles : 1, fix_tile_pixels));
    if (!cache) return nullptr;
    uint64_t present = data ? size / fix_rom_tile_bytes : 0;
    if (present > tiles) present = tiles;
    for (uint64_t i = 0; i < present; i++)
        decode_fix_tile(data + i * fix_rom_tile_bytes, cache + i * fix_tile_pixels);
    return cache;
}

}   // namespace

uint8_t* unpack_fix_tiles(const uint8_t* data, uint64_t size) {
    return decode_fix_rom(data, size, size / fix_rom_tile_bytes);
}

// The cache holds a power of two of tiles so that the renderer wraps tile numbers with one AND;
// tiles past the ROM are transparent.
uint32_t unpack_sprite_tiles(const uint8_t* data, uint64_t size) {
    uint64_t t = data ? size / sprite_rom_tile_bytes : 0;
    sprite_tiles = nullptr;
    sprite_tile_mask = 0;
    if (t > sprite_tiles_max) return 0;
    uint64_t n = 1;
    while (n < t) n *= 2;
    uint8_t* cache = static_cast<uint8_t*>(video_cache_calloc(n, sprite_tile_pixels));
    if (!cache) return 0;
    for (uint64_t i = 0; i < t; i++)
        decode_sprite_tile(data + i * sprite_rom_tile_bytes, cache + i * sprite_tile_pixels);
    sprite_tiles = cache;
    sprite_tile_mask = uint32_t(n - 1);
    return sprite_tile_mask;
}

// The system fix ROM and the line table are read up to their nominal sizes only as far as the
// images reach: a short system fix ROM leaves its missing tiles transparent, a short line table
// leaves its missing entries 0 (tile row 0, pixel row 0).
int video_init(const uint8_t* sprite_image, uint64_t sprite_size, const uint8_t* fix_rom,
               uint64_t fix_size, const uint8_t* system_fix_rom, uint64_t system_fix_size,
               const uint8_t* line_table_rom, uint64_t line_table_rom_size, int bank_type) {
    video_free();
    unpack_sprite_tiles(sprite_image, sprite_size);
    if (!sprite_tiles)
        fprintf(stderr, "warning: no memory for the sprite tile cache; sprites are not drawn\n");

    fix_tiles = unpack_fix_tiles(fix_rom, fix_size);
    fix_tile_count = fix_tiles && fix_rom ? fix_size / fix_rom_tile_bytes : 0;

    if (!system_fix_rom) system_fix_size = 0;
    if (system_fix_size < system_fix_rom_size)
        fprintf(stderr,
                "warning: the system fix-layer ROM holds %llu of %llu bytes; the rest is blank\n",
                (unsigned long long)system_fix_size, (unsigned long long)system_fix_rom_size);
    system_fix_tiles = decode_fix_rom(system_fix_rom, system_fix_size, system_fix_tile_count);

    fix_bank_type = bank_type;
    fix_bank_enabled = bank_type != 0 && fix_size > fix_bank_min_rom_size ? 1 : 0;

    if (!line_table_rom) line_table_rom_size = 0;
    uint64_t copied = line_table_rom_size < line_table_size ? line_table_rom_size : line_table_size;
    if (copied < line_table_size)
        fprintf(stderr, "warning: the line table ROM holds %llu of %llu bytes; the rest reads 0\n",
                (unsigned long long)copied, (unsigned long long)line_table_size);
    memset(line_table, 0, sizeof line_table);
    if (copied) memcpy(line_table, line_table_rom, copied);

    for (auto& bank : palette_argb)
        for (uint32_t& c : bank) c = argb_of_word_0;
    return 0;
}

void video_select_system_fix(int v) { fix_use_system = v; }

void video_free() {
    free(sprite_tiles);
    free(fix_tiles);
    free(system_fix_tiles);
    sprite_tiles = nullptr;
    fix_tiles = nullptr;
    system_fix_tiles = nullptr;
    sprite_tile_mask = 0;
    fix_tile_count = 0;
}
