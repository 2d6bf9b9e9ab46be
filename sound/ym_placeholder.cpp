// Placeholder until the YM2610 lands: a silent chip.
#include <cstring>

#include "sound/ym.h"

void ym_create(const uint8_t* const*, const uint64_t*, int) {}
void ym_reset() {}
uint8_t ym_read(unsigned) { return 0; }
void ym_write(unsigned, uint8_t) {}
void ym_generate(stereo_frame* out, size_t n) { memset(out, 0, n * sizeof *out); }
void sound_fill_ring() {}
size_t sound_take_samples(stereo_frame*, size_t) { return 0; }
