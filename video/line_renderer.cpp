// The line renderer: one raster line of backdrop, sprites and fix layer into the frame buffer.
//
// Sprite control words in video RAM, one a sprite (j = 0-380):
//  $8000+j  shrink      ----xxxx-------- horizontal shrink hs: hs + 1 columns drawn
//                       --------xxxxxxxx vertical shrink vs: line table row
//  $8200+j  vertical    xxxxxxxxx------- position p, top line y = 512 - p
//                       ---------x------ chain: continue the sprite before, to its right
//                       ----------xxxxxx height in tiles (0 = off, 33 or more repeats)
//  $8400+j  horizontal  xxxxxxxxx------- x position 0-511
// Sprite tile map, words 64j + 2r and 64j + 2r + 1 for tile row r = 0-31:
//  tile word    xxxxxxxxxxxxxxxx tile number bits 15-0
//  attribute    xxxxxxxx-------- palette
//               --------xxxx---- tile number bits 19-16
//               ------------x--- 8-step auto-animation (low 3 bits from the counter)
//               -------------x-- 4-step auto-animation (low 2 bits), when bit 3 is clear
//               --------------x- vertical flip
//               ---------------x horizontal flip
// Fix map word at $7000 + 32c + r (column c 0-39, row r 0-31):
//               xxxx------------ palette 0-15
//               ----xxxxxxxxxxxx tile number
#include <cstring>

#include "video/video.h"
#include "video/video_state.h"

uint32_t frame_buffer[screen_width * screen_height];

// Which of a tile's 16 columns each horizontal shrink draws (1 = drawn, column 0 leftmost).
// Each row adds one column to the row above, in the order 8, 4, 12, 2, 14, 6, 10, 0, 9, 3,
// 15, 7, 13, 1, 11, 5.
const uint8_t hshrink_table[16][16] = {
    //  0  1  2  3  4  5  6  7  8  9 10 11 12 13 14 15
    {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},   // hs 0
    {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},   // hs 1
    {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},   // hs 2
    {0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},   // hs 3
    {0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0},   // hs 4
    {0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 1, 0, 1, 0},   // hs 5
    {0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0},   // hs 6
    {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0},   // hs 7
    {1, 0, 1, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1, 0, 1, 0},   // hs 8
    {1, 0, 1, 1, 1, 0, 1, 0, 1, 1, 1, 0, 1, 0, 1, 0},   // hs 9
    {1, 0, 1, 1, 1, 0, 1, 0, 1, 1, 1, 0, 1, 0, 1, 1},   // hs 10
    {1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0, 1, 0, 1, 1},   // hs 11
    {1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1},   // hs 12
    {1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1},   // hs 13
    {1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},   // hs 14
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},   // hs 15
};

namespace {

constexpr int raster_lines_hidden_top = 16;
constexpr uint16_t chain_bit = 0x40;
constexpr int sprite_height_full = 32;   // tiles: a taller sprite repeats its line pattern
constexpr int x_wrap = 0x1FF;
constexpr int x_dead_first = 320;   // positions 320-496 draw nothing
constexpr int x_dead_last = 496;
constexpr uint16_t attr_anim8 = 8;
constexpr uint16_t attr_anim4 = 4;
constexpr uint16_t attr_vflip = 2;
constexpr uint16_t attr_hflip = 1;
constexpr int fix_columns = 40;
constexpr int fix_bank_rows = 32;

// The drawn columns of each shrink row as a list, so the pixel loop runs only over them.
struct shrink_columns {
    uint8_t count;
    uint8_t column[16];
};

constexpr shrink_columns make_shrink_columns(int hs) {
    shrink_columns s{};
    for (int k = 0; k < 16; k++)
        if (hshrink_table[hs][k]) s.column[s.count++] = uint8_t(k);
    return s;
}

const shrink_columns shrink_lists[16] = {
    make_shrink_columns(0),  make_shrink_columns(1),  make_shrink_columns(2),
    make_shrink_columns(3),  make_shrink_columns(4),  make_shrink_columns(5),
    make_shrink_columns(6),  make_shrink_columns(7),  make_shrink_columns(8),
    make_shrink_columns(9),  make_shrink_columns(10), make_shrink_columns(11),
    make_shrink_columns(12), make_shrink_columns(13), make_shrink_columns(14),
    make_shrink_columns(15),
};

void draw_sprite_columns(const uint8_t* pixels, int hs, bool hflip, int x, const uint32_t* colours,
                         uint32_t* row) {
    const shrink_columns& s = shrink_lists[hs];
    // The common case, a full-width tile wholly on the screen, without the per-pixel edge tests.
    if (s.count == 16 && x <= screen_width - 16) {
        uint32_t* out = row + x;
        if (hflip) {
            for (int k = 0; k < 16; k++)
                if (uint8_t code = pixels[15 - k]) out[k] = colours[code];
        } else {
            for (int k = 0; k < 16; k++)
                if (uint8_t code = pixels[k]) out[k] = colours[code];
        }
        return;
    }
    int c = x;
    for (int i = 0; i < s.count; i++) {
        int k = s.column[i];
        uint8_t code = pixels[hflip ? 15 - k : k];
        if (code && c < screen_width) row[c] = colours[code];
        c = (c + 1) & x_wrap;
    }
}

// Four sprites from j on with neither the chain bit nor a height.
inline bool four_unused(int j) {
    uint64_t words;
    memcpy(&words, &vram[vram_vertical + j], sizeof words);
    return (words & 0x007F007F007F007Full) == 0;
}

// Type 1: one bank for the whole line, from a list built out of the bank rows.
int fix_bank_type1(int r) {
    uint8_t banks[fix_bank_rows];
    int v = 0;
    int i = 0;
    for (int k = 0; i < fix_bank_rows; k += 2) {
        uint16_t marker = vram[vram_fix_banks + k];
        uint16_t value = vram[vram_fix_banks + 0x80 + k];
        if (marker == 0x0200 && (value & 0xFF00) == 0xFF00) {
            v = value & 3;
            banks[i++] = uint8_t(v);
        }
        if (i < fix_bank_rows) banks[i++] = uint8_t(v);
    }
    return banks[(r - 2) & 31] ^ 3;
}

// Type 2: two bits a column, six columns a word, the leftmost in bits 11-10.
int fix_bank_type2(int r, int c) {
    uint16_t w = vram[vram_fix_banks + 32 * (c / 6) + ((r - 1) & 31)];
    return ((w >> (10 - 2 * (c % 6))) & 3) ^ 3;
}

}   // namespace

// With no sprite cache (its allocation failed) the sprite layer is left out.
void draw_sprite_line(int line, uint32_t* row) {
    if (!sprite_tiles) return;
    const uint32_t* colours = palette_argb[palette_bank];
    int x = 0, y = 0, height = 0, vs = 0, prev_hs = 0, drawn = 0;
    for (int j = 0; j < sprite_count; j++) {
        // Runs of unused entries (heads of height 0) are the common case; four at a time they
        // leave nothing behind but the height 0 and the last one's shrink for a chain after them.
        if ((j & 3) == 0 && j + 4 <= sprite_count && four_unused(j)) {
            height = 0;
            prev_hs = (vram[vram_shrink + j + 3] >> 8) & 15;
            j += 3;
            continue;
        }
        uint16_t s = vram[vram_shrink + j];
        uint16_t v = vram[vram_vertical + j];
        int hs = (s >> 8) & 15;
        if (v & chain_bit) {
            x = (x + prev_hs + 1) & x_wrap;
        } else {
            height = v & 0x3F;
            // Most entries of a scene are unused heads of height 0: a chain after one draws
            // nothing whatever its position, so position and shrink need not be read.
            if (height != 0) {
                x = vram[vram_horizontal + j] >> 7;
                y = 512 - (v >> 7);
                vs = s & 0xFF;
            }
        }
        prev_hs = hs;
        if (height == 0) continue;

        int h = (height < sprite_height_full ? height : sprite_height_full) * 16;
        int d = (line - y) & 511;
        if (d >= h) continue;
        if (++drawn > sprites_per_line) return;
        if (x >= x_dead_first && x <= x_dead_last) continue;

        // Lines 256-511 of a sprite read the line table backwards and take tile rows 16-31;
        // a sprite taller than 32 tiles repeats vs + 1 lines forwards, vs + 1 backwards.
        int t = d >= 256;
        int u = d & 255;
        if (t) u = 255 - u;
        if (height > sprite_height_full) {
            u %= 2 * vs + 2;
            if (u > vs) {
                u = 2 * vs + 1 - u;
                t = 1 - t;
            }
        }
        uint8_t z = line_table[vs * 256 + u];
        int tile_row = z >> 4;
        int pixel_row = z & 15;
        if (t) {
            tile_row ^= 31;
            pixel_row ^= 15;
        }

        uint16_t w0 = vram[sprite_map_words * j + 2 * tile_row];
        uint16_t w1 = vram[sprite_map_words * j + 2 * tile_row + 1];
        uint32_t n = w0 | uint32_t(w1 & 0xF0) << 12;
        if (w1 & attr_anim8) n = (n & ~7u) | (anim_counter & 7);
        else if (w1 & attr_anim4) n = (n & ~3u) | (anim_counter & 3);
        n &= sprite_tile_mask;
        if (w1 & attr_vflip) pixel_row ^= 15;

        const uint8_t* pixels = sprite_tiles + n * sprite_tile_pixels + 16 * pixel_row;
        draw_sprite_columns(pixels, hs, w1 & attr_hflip, x, colours + 16 * (w1 >> 8), row);
    }
}

void draw_fix_line(int line, uint32_t* row) {
    const uint8_t* tiles = fix_use_system ? system_fix_tiles : fix_tiles;
    uint64_t limit = fix_use_system ? system_fix_tile_count : fix_tile_count;
    if (!tiles) return;
    const uint32_t* colours = palette_argb[palette_bank];
    int r = (line >> 3) & 31;
    int pixel_row = line & 7;
    bool banked = fix_bank_enabled && !fix_use_system;
    int line_bank = banked && fix_bank_type == 1 ? fix_bank_type1(r) : 0;

    for (int c = 0; c < fix_columns; c++) {
        uint16_t w = vram[vram_fix_map + 32 * c + r];
        uint32_t n = w & 0xFFF;
        if (banked) {
            if (fix_bank_type == 1) n |= uint32_t(line_bank) << 12;
            else if (fix_bank_type == 2) n |= uint32_t(fix_bank_type2(r, c)) << 12;
        }
        if (n >= limit) continue;
        const uint8_t* pixels = tiles + n * fix_tile_pixels + 8 * pixel_row;
        uint64_t eight;
        memcpy(&eight, pixels, sizeof eight);
        if (eight == 0) continue;   // a blank row of the tile, as most of a text screen is
        const uint32_t* pal = colours + 16 * (w >> 12);
        uint32_t* out = row + 8 * c;
        for (int p = 0; p < 8; p++)
            if (pixels[p]) out[p] = pal[pixels[p]];
    }
}

void video_draw_line(int y, uint32_t* row) {
    uint32_t backdrop = palette_argb[palette_bank][backdrop_entry];
    for (int x = 0; x < screen_width; x++) row[x] = backdrop;
    int line = y + raster_lines_hidden_top;
    draw_sprite_line(line, row);
    draw_fix_line(line, row);
}
