// The two 4-bit ADPCM codecs of the chip, as decoder steps, with encoders that track the same
// decoder state so that what they write decodes back to the nearest reachable waveform.
//
// ADPCM-A: a 12-bit accumulator that wraps, a step size from a 49-entry table; each nibble
//   (sign bit 3, magnitude bits 2-0) adds (2m + 1) x step / 8 and moves the table index.
// ADPCM-B (delta-T): a 16-bit accumulator that saturates, a step size of 127..24576 scaled by
//   the magnitude's factor / 64 after each nibble.
// Both take the high nibble of a byte first.
#pragma once

#include <cstddef>
#include <cstdint>

struct adpcm_a_state {
    int32_t accumulator;   // -2048..2047
    int32_t step_index;    // 0..48
};

struct adpcm_b_state {
    int32_t accumulator;   // -32768..32767
    int32_t step;          // 127..24576
};

constexpr int32_t adpcm_b_step_min = 127;
constexpr int32_t adpcm_b_step_max = 24576;

inline void adpcm_a_reset(adpcm_a_state& s) { s = {0, 0}; }
inline void adpcm_b_reset(adpcm_b_state& s) { s = {0, adpcm_b_step_min}; }

// Decode one nibble; returns the new accumulator.
int32_t adpcm_a_decode(adpcm_a_state& s, uint8_t nibble);
int32_t adpcm_b_decode(adpcm_b_state& s, uint8_t nibble);

// Encode n samples (ADPCM-A: 12-bit, -2048..2047; ADPCM-B: 16-bit) into n / 2 bytes, high
// nibble first; n odd leaves the last byte's low nibble 0. out must hold (n + 1) / 2 bytes.
void adpcm_a_encode(const int16_t* samples, size_t n, uint8_t* out);
void adpcm_b_encode(const int16_t* samples, size_t n, uint8_t* out);
