// The frame loop: one frame of the machine line by line, running to a cycle target between
// the video timer and the watchdog, the watchdog itself and the reset of the whole machine.
#pragma once

#include <cstdint>

#include "core/clock.h"
#include "machine/input_state.h"

constexpr int64_t watchdog_period = 8 * cycles_per_frame - 1;   // 1,622,015
constexpr int64_t vblank_line = 240;
constexpr int64_t vblank_offset = 574;   // cycles into raster line 240
constexpr int first_drawn_line = 16;     // raster lines 16-239 are screen lines 0-223

extern int64_t watchdog_deadline;
extern int64_t watchdog_last_reset;   // cycles when the watchdog last reset the machine; -1 never

void watchdog_kick();
// Runs the machine until cycles >= target, serving the video timer and the watchdog.
void run_until(int64_t target);
// The reset of the whole machine, at start-up and whenever the watchdog expires.
void machine_reset();
// One frame of the machine from frame_start, with the inputs the I/O ports are to see.
void run_frame(const input_state* inputs);
