// The runtime's whole life: start-up, the machine reset, the frame loop, shutdown.
#pragma once

#include <cstdint>

#include "host/game_descriptor.h"
#include "host/input_state.h"
#include "translated/routine.h"

constexpr int64_t vblank_line = 240;
constexpr int64_t vblank_offset = 574;      // cycles into raster line 240
constexpr int first_drawn_line = 16;        // raster lines 16-239 are screen lines 0-223
constexpr int audio_out_frames = 4096;

int runtime_main(int argc, char** argv, const game_descriptor* game, const entry_point* table,
                 uint64_t count);

// Runs the machine until cycles >= target, serving the video timer and the watchdog.
void run_until(int64_t target);
// The reset of the whole machine, at start-up and whenever the watchdog expires.
void machine_reset();
// One frame of the machine from frame_start, with the inputs the I/O ports are to see.
void run_frame(const input_state* inputs);
