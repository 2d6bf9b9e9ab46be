// Palette RAM: two banks of 4,096 entries at $400000-$7FFFFF (8 KB a bank, repeated), kept
// both as the 68000 wrote them and converted to the pixel value the renderer copies.
//
//  entry  x--------------- dark: the lowest bit of every 6-bit level is 0 (else 1)
//         -x-------------- red level bit 1
//         --x------------- green level bit 1
//         ---x------------ blue level bit 1
//         ----xxxx-------- red level bits 5-2
//         --------xxxx---- green level bits 5-2
//         ------------xxxx blue level bits 5-2
#include "video/palette.h"
#include "video/video_state.h"

uint16_t palette_ram[2][palette_entries];
uint32_t palette_argb[2][palette_entries];
int palette_bank;

namespace {

constexpr uint32_t palette_index_mask = palette_entries - 1;
constexpr int level_max = 63;

inline uint32_t palette_index(uint32_t address) { return (address >> 1) & palette_index_mask; }

// A 6-bit level to 8 bits, truncating.
inline uint32_t level_to_8bit(uint32_t level) { return level * 255 / level_max; }

}   // namespace

uint16_t palette_read(uint32_t address) {
    return palette_ram[palette_bank][palette_index(address)];
}

void palette_write(uint32_t address, uint16_t value) {
    uint32_t i = palette_index(address);
    palette_ram[palette_bank][i] = value;
    palette_argb[palette_bank][i] = palette_to_argb(value);
}

void palette_select_bank(int v) { palette_bank = v & 1; }

uint32_t palette_to_argb(uint16_t w) {
    uint32_t n = w < 0x8000 ? 1 : 0;
    uint32_t r = (w >> 8 & 15) << 2 | (w >> 14 & 1) << 1 | n;
    uint32_t g = (w >> 4 & 15) << 2 | (w >> 13 & 1) << 1 | n;
    uint32_t b = (w & 15) << 2 | (w >> 12 & 1) << 1 | n;
    return 0xFF000000 | level_to_8bit(r) << 16 | level_to_8bit(g) << 8 | level_to_8bit(b);
}
