// The machine's time: the 68000's 12 MHz clock counts it, and the video raster divides it into
// lines and frames. Video, sound and the frame loop all derive their times from these.
#pragma once

#include <cstdint>

constexpr int64_t cpu_clock = 12000000;   // cycles per second
constexpr int64_t cycles_per_line = 768;
constexpr int64_t lines_per_frame = 264;
constexpr int64_t cycles_per_frame = cycles_per_line * lines_per_frame;   // 202,752
// cpu_clock / cycles_per_frame, as the front end declares it to the window and the recorder.
constexpr double frames_per_second = 59.185606;

// The cycle count at which the current frame began: the frame loop advances it, video counts
// its lines from it.
extern int64_t frame_start;
