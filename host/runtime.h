// The runtime's whole life: start-up, the machine reset, the frame loop, shutdown.
#pragma once

#include <cstdint>

#include "host/game_descriptor.h"
#include "machine/frame_loop.h"
#include "translated/routine.h"

constexpr int audio_out_frames = 4096;

struct runtime_options;

// Every ROM buffer of a run, as loaded.
struct loaded_roms {
    uint8_t* program;
    uint8_t* system;
    uint64_t system_size;
    uint8_t* system_fix;
    uint64_t system_fix_size;
    uint8_t* system_sound;
    uint64_t system_sound_size;
    uint8_t* line_table;
    uint64_t line_table_size;
    uint8_t* sprites;
    uint8_t* fix;
    uint64_t fix_size;
    uint8_t* sound;
    uint64_t sound_size;
    uint8_t* samples[max_sample_roms];
    uint64_t sample_sizes[max_sample_roms];
    int sample_count;
};

// The fingerprint of the ROM bytes the routines were made from (translated/fingerprint.h):
// with other ROMs the run is interpreter-only. 0, the default, checks nothing.
void runtime_expect_fingerprint(uint64_t fingerprint);

int runtime_main(int argc, char** argv, const game_descriptor* game, const entry_point* table,
                 uint64_t count);

// Start-up in two halves: 0 with every ROM loaded, else the exit status after the messages;
// then every subsystem started in order (the sprite image is freed on the way), 0 or 1.
int runtime_load_roms(const runtime_options& o, const game_descriptor* game, loaded_roms* r);
int runtime_start_machine(const runtime_options& o, const game_descriptor* game, loaded_roms* r,
                          const entry_point* table, uint64_t count);
