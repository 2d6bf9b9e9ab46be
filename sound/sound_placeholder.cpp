// Placeholder until the sound processor lands: silence and an idle reply latch.
#include "sound/sound.h"

int sound_init(const uint8_t*, uint64_t, const uint8_t*, const uint8_t* const*, const uint64_t*,
               int) {
    return 0;
}
void sound_reset() {}
void sound_select_system_rom(int) {}
void sound_write_command(uint8_t) {}
uint8_t sound_read_reply() { return 0; }
void sound_run() {}
size_t sound_take_samples(stereo_frame*, size_t) { return 0; }
