// The frame loop's clocks and the watchdog.
#pragma once

#include <cstdint>

constexpr int64_t cycles_per_line = 768;
constexpr int64_t lines_per_frame = 264;
constexpr int64_t cycles_per_frame = cycles_per_line * lines_per_frame;   // 202,752
constexpr int64_t watchdog_period = 8 * cycles_per_frame - 1;             // 1,622,015

extern int64_t frame_start;
extern int64_t watchdog_deadline;
extern int64_t watchdog_last_reset;   // cycles when the watchdog last reset the machine; -1 never

void watchdog_kick();
