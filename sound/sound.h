// The sound side: the Z80 sound processor with its latches and the YM2610's sample ring.
#pragma once

#include <cstddef>
#include <cstdint>

struct stereo_frame {
    int16_t left;
    int16_t right;
};

// The rate the stereo frames are declared at, to the WAV file and the audio device: one frame
// per 216 master cycles is a little more, 55,555.6 per second.
constexpr int sound_sample_rate = 55555;

// The system sound ROM is served as 128 KB; a shorter file (or a game sound ROM of any size,
// even 0) is served by its real size, every ROM read wrapping at it.
int sound_init(const uint8_t* game_sound_rom, uint64_t game_sound_rom_size,
               const uint8_t* system_sound_rom, uint64_t system_sound_rom_size,
               const uint8_t* const* sample_roms, const uint64_t* sample_rom_sizes,
               int sample_rom_count);
void sound_reset();
void sound_select_system_rom(int on);
void sound_write_command(uint8_t value);
uint8_t sound_read_reply();
void sound_run();
size_t sound_take_samples(stereo_frame* out, size_t max);
