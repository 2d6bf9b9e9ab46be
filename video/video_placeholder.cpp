// Placeholder until the video chip lands: open bus registers and a blank picture.
#include <climits>

#include "video/palette.h"
#include "video/video.h"

// Keeps no state between calls: register and palette writes are dropped, reads return constants,
// and drawing touches only the caller's row, not frame_buffer.
uint32_t frame_buffer[screen_width * screen_height];

uint16_t video_read_reg(uint32_t) { return 0xFFFF; }
void video_write_reg(uint32_t, uint16_t) {}
void video_reset() {}
// The largest int64_t means no expiry is pending, so no other deadline can compare later.
int64_t video_timer_deadline() { return INT64_MAX; }
void video_timer_fire() {}
void video_vblank() {}
int video_init(const uint8_t*, uint64_t, const uint8_t*, uint64_t, const uint8_t*, const uint8_t*,
               int) {
    return 0;
}
void video_select_system_fix(int) {}
void video_free() {}
void video_draw_line(int, uint32_t* row) {
    // Needs room for 320 pixels in row; each becomes opaque black whatever the line number.
    for (int x = 0; x < screen_width; x++) row[x] = 0xFF000000;
}

uint16_t palette_read(uint32_t) { return 0xFFFF; }
void palette_write(uint32_t, uint16_t) {}
void palette_select_bank(int) {}
uint32_t palette_to_argb(uint16_t) { return 0xFF000000; }
