// The YM2610 behind the Z80's chip ports, and the ring of stereo frames it fills.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/sound.h"

void ym_create(const uint8_t* const* sample_roms, const uint64_t* sample_rom_sizes, int count);
void ym_reset();
uint8_t ym_read(unsigned port);
void ym_write(unsigned port, uint8_t value);
void ym_generate(stereo_frame* out, size_t n);
void sound_fill_ring();
