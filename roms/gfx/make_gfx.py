#!/usr/bin/env python3
"""Makes the graphics of the project's ROM set: fonts, sprite tiles and the line table.

Writes into the output folder:
  systext.bin         the system's fix-layer font: character n at tile n (printable ASCII)
  swc12-text.bin      the game's fix tiles: its own lettering at tile n, colour blocks
  swc12-spr1..6.bin   the sprite tiles, three pairs (even bytes of the image in the first file)
  syszoom.bin         the line table for vertical shrink

Sprite tile map of the image (tile numbers):
  0x000            blank
  0x001-0x00F      solid tiles of colour code n
  0x010            ball (codes 1-5, shaded)
  0x020-0x027      framed digits 0-7: the auto-animation frames
  0x030            framed letter F, for the flips
  0x040-0x042      ramps of codes 1-15: across, down, diagonal
  0x300-0x30F      a 64x64 target in 4 columns of 4 tiles (tile 0x300 + 4 column + row)
  0x4100-0x423F    the test card, 20 columns of 14 tiles (0x4100 + 16 column + row)
  0x8220-0x827E    big lettering, 0x8200 + the character code
Tiles past these are blank. The first pair holds tiles 0x0000-0x3FFF, the second
0x4000-0x7FFF, the third 0x8000-0xBFFF.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import font  # noqa: E402

FIX_ROM_SIZE = 0x20000
SPRITE_FILE_SIZE = 0x100000
SPRITE_PAIRS = 3
LINE_TABLE_SIZE = 0x10000

TILE_BALL = 0x010
TILE_DIGITS = 0x020
TILE_LETTER_F = 0x030
TILE_RAMPS = 0x040
TILE_TARGET = 0x300
TILE_CARD = 0x4100
TILE_BIG_TEXT = 0x8200
CARD_COLUMNS, CARD_ROWS = 20, 14

GAME_BLOCKS = 0x80   # game fix tiles 0x80-0x8F: solid blocks of code n


# ---- fix tiles: 32 bytes, row r in bytes 16+r (columns 0,1), 24+r (2,3), r (4,5), 8+r (6,7) --
FIX_PAIR_BYTE = (16, 24, 0, 8)


def encode_fix_tile(pixels):
    """pixels: 8 rows of 8 colour codes -> 32 ROM bytes."""
    out = bytearray(32)
    for r in range(8):
        for p in range(4):
            out[FIX_PAIR_BYTE[p] + r] = pixels[r][2 * p] | pixels[r][2 * p + 1] << 4
    return out


def blank(w, h):
    return [[0] * w for _ in range(h)]


def system_glyph(ch):
    """System lettering: code 1, with a code-2 shadow one pixel down and right."""
    px = blank(8, 8)
    rows = font.glyph_rows(ch)
    for y in range(7):
        for x in range(5):
            if rows[y][x]:
                px[y][x + 1] = 1
    for y in range(7, 0, -1):
        for x in range(7, 0, -1):
            if px[y][x] == 0 and px[y - 1][x - 1] == 1:
                px[y][x] = 2
    return px


def game_glyph(ch):
    """Game lettering: bold strokes shaded by row (codes 1-7), outlined with code 8."""
    px = blank(8, 8)
    rows = font.glyph_rows(ch)
    for y in range(7):
        for x in range(5):
            if rows[y][x]:
                px[y][x] = px[y][x + 1] = 1 + y
    for y in range(8):
        for x in range(8):
            if px[y][x] == 0 and any(
                    0 <= y + dy < 8 and 0 <= x + dx < 8 and 1 <= px[y + dy][x + dx] <= 7
                    for dy, dx in ((0, -1), (-1, 0), (0, 1), (1, 0))):
                px[y][x] = 8
    return px


def fix_rom(glyph):
    rom = bytearray(FIX_ROM_SIZE)
    for ch in font.GLYPHS:
        n = ord(ch)
        rom[32 * n:32 * n + 32] = encode_fix_tile(glyph(ch))
    return rom


def game_fix_rom():
    rom = fix_rom(game_glyph)
    for code in range(16):
        n = GAME_BLOCKS + code
        rom[32 * n:32 * n + 32] = encode_fix_tile([[code] * 8 for _ in range(8)])
    return rom


# ---- sprite tiles: 128 bytes; row j: columns 8-15 in bytes 4j..4j+3, columns 0-7 in
# 64+4j..64+4j+3; column c of a half is bit c of b0 (code bit 0), b2 (bit 1), b1 (bit 2), b3 (bit 3)
def encode_sprite_tile(pixels):
    """pixels: 16 rows of 16 colour codes -> 128 bytes of the interleaved image."""
    out = bytearray(128)
    for j in range(16):
        for half, base in ((0, 64 + 4 * j), (8, 4 * j)):
            for c in range(8):
                code = pixels[j][half + c]
                out[base + 0] |= (code & 1) << c
                out[base + 2] |= (code >> 1 & 1) << c
                out[base + 1] |= (code >> 2 & 1) << c
                out[base + 3] |= (code >> 3 & 1) << c
    return out


def ball():
    px = blank(16, 16)
    for y in range(16):
        for x in range(16):
            d = math.hypot(x - 7.5, y - 7.5)
            if d <= 7.6:
                h = math.hypot(x - 5, y - 5)
                px[y][x] = 5 if h < 2 else 4 if h < 4.5 else 3 if h < 7 else 2 if d < 6.8 else 1
    return px


def big_glyph(ch, background=0):
    """A character at twice the size: code 1 strokes, code 2 shadow, on a background code."""
    px = [[background] * 16 for _ in range(16)]
    if background:
        for i in range(16):
            px[0][i] = px[15][i] = px[i][0] = px[i][15] = 6
    rows = font.glyph_rows(ch)
    for y in range(7):
        for x in range(5):
            if rows[y][x]:
                for dy in range(2):
                    for dx in range(2):
                        px[1 + 2 * y + dy][3 + 2 * x + dx] = 1
    for y in range(15, 0, -1):
        for x in range(15, 0, -1):
            if px[y][x] != 1 and px[y - 1][x - 1] == 1:
                px[y][x] = 2
    return px


def ramp(f):
    return [[max(1, min(15, f(x, y))) for x in range(16)] for y in range(16)]


def target_pixel(x, y):
    """The 64x64 target: rings of codes 1-4 round a centre, a cross of code 5."""
    if x in (31, 32) or y in (31, 32):
        return 5
    d = math.hypot(x - 31.5, y - 31.5)
    if d > 31.5:
        return 0
    return 1 + int(d / 8) % 4


def card_pixel(x, y):
    """The 320x224 test card: grid, corner marks, colour bars, ramp, circle."""
    if (x < 8 and y < 2) or (x < 2 and y < 8) or (x >= 312 and y >= 222) or (x >= 318 and y >= 216):
        return 6                                   # yellow corner marks, top left and bottom right
    if 48 <= y < 112 and 40 <= x < 280:
        return 3 + (x - 40) // 30                  # eight bars, codes 3-10
    if 120 <= y < 136 and 40 <= x < 280:
        return 1 + (x - 40) * 15 // 240            # ramp of codes 1-15
    r = math.hypot(x - 159.5, y - 111.5)
    if 98 <= r < 101:
        return 2
    if x % 16 == 0 or y % 16 == 0:
        return 2                                   # white grid every 16 pixels
    return 11


def sprite_image():
    image = bytearray(SPRITE_FILE_SIZE * 2 * SPRITE_PAIRS)

    def put(n, pixels):
        image[128 * n:128 * n + 128] = encode_sprite_tile(pixels)

    for code in range(1, 16):
        put(code, [[code] * 16 for _ in range(16)])
    put(TILE_BALL, ball())
    for d in range(8):
        put(TILE_DIGITS + d, big_glyph(str(d), background=4))
    put(TILE_LETTER_F, big_glyph("F", background=4))
    put(TILE_RAMPS + 0, ramp(lambda x, y: x + 1))
    put(TILE_RAMPS + 1, ramp(lambda x, y: y + 1))
    put(TILE_RAMPS + 2, ramp(lambda x, y: (x + y) // 2 + 1))
    for col in range(4):
        for row in range(4):
            put(TILE_TARGET + 4 * col + row,
                [[target_pixel(16 * col + x, 16 * row + y) for x in range(16)] for y in range(16)])
    for col in range(CARD_COLUMNS):
        for row in range(CARD_ROWS):
            put(TILE_CARD + 16 * col + row,
                [[card_pixel(16 * col + x, 16 * row + y) for x in range(16)] for y in range(16)])
    for ch in font.GLYPHS:
        if ch != " ":
            put(TILE_BIG_TEXT + ord(ch), big_glyph(ch))
    return image


def sprite_files(image):
    """The image split into its file pairs: even bytes to the first file, odd to the second."""
    span = 2 * SPRITE_FILE_SIZE
    files = []
    for k in range(SPRITE_PAIRS):
        part = image[k * span:(k + 1) * span]
        files.append(bytes(part[0::2]))
        files.append(bytes(part[1::2]))
    return files


# ---- line table: entry [vs][u] = tile row << 4 | pixel row for line u of a sprite's upper
# half at vertical shrink vs. The 256 lines shrink evenly to vs + 1; lines past those point at
# the last line of tile row 15, which the demo keeps blank.
def line_table():
    table = bytearray(LINE_TABLE_SIZE)
    for vs in range(256):
        for u in range(256):
            table[256 * vs + u] = (u * 256 // (vs + 1)) if u <= vs else 0xFF
    return table


def main():
    out = sys.argv[1]
    files = {
        "systext.bin": fix_rom(system_glyph),
        "swc12-text.bin": game_fix_rom(),
        "syszoom.bin": line_table(),
    }
    for i, data in enumerate(sprite_files(sprite_image())):
        files["swc12-spr%d.bin" % (i + 1)] = data
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
