// The video chip: video RAM and registers, timer and vertical blank, tiles, line renderer.
#pragma once

#include <cstdint>

constexpr int screen_width = 320;
constexpr int screen_height = 224;

extern uint32_t frame_buffer[screen_width * screen_height];   // 0xFFRRGGBB

uint16_t video_read_reg(uint32_t address);
void video_write_reg(uint32_t address, uint16_t value);
void video_reset();
int64_t video_timer_deadline();
void video_timer_fire();
void video_vblank();
// The system fix ROM is read as 128 KB and the line table as 64 KB; shorter images are read
// as far as they reach (missing tiles blank, missing line table entries 0).
int video_init(const uint8_t* sprite_image, uint64_t sprite_size, const uint8_t* fix_rom,
               uint64_t fix_size, const uint8_t* system_fix_rom, uint64_t system_fix_size,
               const uint8_t* line_table_rom, uint64_t line_table_rom_size, int fix_bank_type);
void video_select_system_fix(int v);
void video_free();
void video_draw_line(int y, uint32_t* row);
