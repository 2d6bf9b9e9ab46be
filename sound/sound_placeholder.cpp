// Placeholder until the sound processor lands: an idle Z80 and its latches.
#include "sound/sound.h"
#include "sound/sound_state.h"

int64_t z80_time;
uint8_t sound_cmd;
uint8_t sound_reply;
int use_system_sound_rom = 1;
uint32_t z80_bank[4];
int audio_trace;

int sound_init(const uint8_t*, uint64_t, const uint8_t*, const uint8_t* const*, const uint64_t*,
               int) {
    return 0;
}
void sound_reset() {}
void sound_select_system_rom(int on) { use_system_sound_rom = on; }
void sound_write_command(uint8_t value) { sound_cmd = value; }
uint8_t sound_read_reply() { return sound_reply; }
void sound_run() {}
