// The video chip's state records, shared by the register side, the tile caches and the line
// renderer (and read by the tests). One chip, so plain globals.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- video RAM and registers ----------------------------------------------------------
constexpr int vram_words = 0x10000;
extern uint16_t vram[vram_words];
extern uint16_t vram_addr;
extern uint16_t vram_mod;
extern uint8_t anim_speed;
extern uint8_t anim_timer;
extern uint8_t anim_stop;
extern uint8_t anim_counter;
extern uint8_t timer_ctrl;
extern uint32_t timer_reload;
extern int64_t timer_deadline;

//  timer_ctrl  xxxx----
//              x------- auto-repeat: re-arm from the old deadline at expiry
//              -x------ arm at every vertical blank
//              --x----- arm when the reload's low word is written
//              ---x---- expiry raises interrupt level 2
constexpr uint8_t timer_irq_enable = 0x10;
constexpr uint8_t timer_arm_on_reload = 0x20;
constexpr uint8_t timer_arm_at_vblank = 0x40;
constexpr uint8_t timer_auto_repeat = 0x80;
constexpr uint32_t timer_reload_never = 0xFFFFFFFF;

// Where a port address lands in video RAM: the lower 32K words directly, the upper half
// folded onto its first 2K words ($8800-$FFFF alias $8000-$87FF).
inline uint16_t vram_map(uint16_t a) { return a < 0x8000 ? a : uint16_t(0x8000 | (a & 0x7FF)); }

// Video RAM regions the renderer reads.
constexpr uint32_t vram_fix_map = 0x7000;     // 40 columns x 32 rows, column-major
constexpr uint32_t vram_fix_banks = 0x7500;   // fix bank rows, bank types 1 and 2
constexpr uint32_t vram_shrink = 0x8000;      // one word a sprite
constexpr uint32_t vram_vertical = 0x8200;
constexpr uint32_t vram_horizontal = 0x8400;
constexpr int sprite_count = 381;
constexpr int sprite_map_words = 64;   // 32 rows of tile word + attribute word

// ---- palette -----------------------------------------------------------------------------
constexpr int palette_entries = 4096;
extern uint16_t palette_ram[2][palette_entries];
extern uint32_t palette_argb[2][palette_entries];
extern int palette_bank;
constexpr int backdrop_entry = 0xFFF;
constexpr uint32_t argb_of_word_0 = 0xFF040404;

// ---- tile caches -------------------------------------------------------------------------
constexpr uint64_t sprite_rom_tile_bytes = 128;   // 16x16 at 4 bits
constexpr uint64_t sprite_tile_pixels = 256;      // decoded: one byte a pixel
constexpr uint64_t fix_rom_tile_bytes = 32;       // 8x8 at 4 bits
constexpr uint64_t fix_tile_pixels = 64;
constexpr uint64_t system_fix_rom_size = 0x20000;
constexpr uint64_t system_fix_tile_count = system_fix_rom_size / fix_rom_tile_bytes;   // 4,096
constexpr uint64_t line_table_size = 0x10000;
constexpr uint64_t fix_bank_min_rom_size = 0x20000;   // banks only for larger game fix ROMs

extern uint8_t* sprite_tiles;
extern uint32_t sprite_tile_mask;
extern uint8_t* fix_tiles;
extern uint64_t fix_tile_count;
extern uint8_t* system_fix_tiles;
extern int fix_bank_type;
extern int fix_bank_enabled;
extern int fix_use_system;
extern uint8_t line_table[line_table_size];

// The allocator of the tile caches; tests point it at a failing one.
extern void* (*video_cache_calloc)(size_t count, size_t size);

uint8_t* unpack_fix_tiles(const uint8_t* data, uint64_t size);
uint32_t unpack_sprite_tiles(const uint8_t* data, uint64_t size);

// ---- renderer ----------------------------------------------------------------------------
constexpr int sprites_per_line = 96;
extern const uint8_t hshrink_table[16][16];
void draw_sprite_line(int line, uint32_t* row);
void draw_fix_line(int line, uint32_t* row);
