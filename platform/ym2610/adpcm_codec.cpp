// ADPCM decoder steps and the matching encoders.
#include "platform/ym2610/adpcm_codec.h"

namespace {

// ADPCM-A step sizes, 1.1x apart.
// clang-format off
const int16_t adpcm_a_steps[49] = {
    16,  17,  19,  21,  23,  25,  28,  31,  34,  37,  41,  45,  50,  55,  60,  66,  73,
    80,  88,  97,  107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371,
    408, 449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552,
};
// clang-format on
// Index change by magnitude 0-7.
const int8_t adpcm_a_index_shift[8] = {-1, -1, -1, -1, 2, 5, 7, 9};

// ADPCM-B step scaling by magnitude 0-7, in 64ths.
const int16_t adpcm_b_step_scale[8] = {57, 57, 57, 57, 77, 102, 128, 153};

// Tries all sixteen nibbles on copies of the state, leaving s itself untouched, and picks the one
// whose decoded accumulator lands nearest target. An ADPCM-A step that wraps is scored by its
// wrapped value, so it shows up as a large error.
template <typename State, int32_t (*Decode)(State&, uint8_t)>
uint8_t best_nibble(const State& s, int32_t target) {
    uint8_t best = 0;
    int64_t best_err = -1;
    for (uint8_t n = 0; n < 16; n++) {
        State t = s;
        int64_t err = (int64_t)Decode(t, n) - target;
        if (err < 0) err = -err;
        // A negative best_err means no candidate yet; on a tie the lowest nibble stays.
        if (best_err < 0 || err < best_err) best = n, best_err = err;
    }
    return best;
}

template <typename State, int32_t (*Decode)(State&, uint8_t), void (*Reset)(State&)>
void encode(const int16_t* samples, size_t n, uint8_t* out) {
    State s;
    Reset(s);
    for (size_t i = 0; i < n; i++) {
        uint8_t nib = best_nibble<State, Decode>(s, samples[i]);
        // Advances the real state, so the next choice starts from the value the decoder will hold.
        Decode(s, nib);
        // The even sample overwrites the whole byte, so out needs no clearing beforehand.
        if (i & 1) out[i >> 1] |= nib;
        else out[i >> 1] = (uint8_t)(nib << 4);
    }
}

}   // namespace

int32_t adpcm_a_decode(adpcm_a_state& s, uint8_t nibble) {
    int32_t step = adpcm_a_steps[s.step_index];
    int32_t magnitude = nibble & 7;
    // Shifting before the sign is applied truncates both directions alike; at step 16, magnitude 7
    // gives 240 >> 3 = 30.
    int32_t delta = ((2 * magnitude + 1) * step) >> 3;
    if (nibble & 8) delta = -delta;
    // the accumulator is 12 bits wide and wraps
    int32_t acc = (s.accumulator + delta) & 0xFFF;
    // Sign-extends the 12 bits: 2047 + 30 = 0x81D becomes -2019.
    s.accumulator = acc >= 0x800 ? acc - 0x1000 : acc;
    int32_t index = s.step_index + adpcm_a_index_shift[magnitude];
    s.step_index = index < 0 ? 0 : index > 48 ? 48 : index;
    return s.accumulator;
}

int32_t adpcm_b_decode(adpcm_b_state& s, uint8_t nibble) {
    int32_t magnitude = nibble & 7;
    int32_t delta = ((2 * magnitude + 1) * s.step) >> 3;
    if (nibble & 8) delta = -delta;
    int32_t acc = s.accumulator + delta;
    s.accumulator = acc < -32768 ? -32768 : acc > 32767 ? 32767 : acc;
    // From 127, magnitude 0 gives 113, raised back to 127; magnitude 7 gives 303.
    int32_t step = (s.step * adpcm_b_step_scale[magnitude]) >> 6;
    s.step = step < adpcm_b_step_min   ? adpcm_b_step_min
             : step > adpcm_b_step_max ? adpcm_b_step_max
                                       : step;
    return s.accumulator;
}

void adpcm_a_encode(const int16_t* samples, size_t n, uint8_t* out) {
    encode<adpcm_a_state, adpcm_a_decode, adpcm_a_reset>(samples, n, out);
}

// Encoding begins at the reset state, so playback must too, as adpcm_b_unit::start() does.
void adpcm_b_encode(const int16_t* samples, size_t n, uint8_t* out) {
    encode<adpcm_b_state, adpcm_b_decode, adpcm_b_reset>(samples, n, out);
}
