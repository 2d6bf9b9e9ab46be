// ADPCM-A playback: key on/off, addresses, levels, panning, end flags.
#include "platform/ym2610/adpcm_a.h"

namespace {

// The volume: the total attenuation in 0.75 dB steps, (63 - total level) + (31 - channel level),
// is applied as a multiplier of 15 down to 8 for its low three bits (about 0.75 dB apart) and a
// shift of one bit per 6 dB for the rest. A full-scale sample at no attenuation gives +-15360.
constexpr uint32_t output_shift = 2;   // the 12-bit decoder output sits at bits 15-4 of the mix

inline int32_t apply_volume(int32_t sample, uint32_t attenuation) {
    int32_t scaled = (sample * (int32_t)(15 - (attenuation & 7))) >> (3 + (attenuation >> 3));
    return scaled * (1 << output_shift);
}

}   // namespace

void adpcm_a_unit::reset() {
    for (channel& ch : m_ch) {
        ch = channel{};
        ch.pan = 3;
    }
    m_total_level = 0;
    // the sample clock's phase after reset: its first sample falls in the third output
    m_clock_rest = adpcm_a_first_sample_clocks;
}

void adpcm_a_unit::key_on(channel& ch) {
    ch.playing = 1;
    ch.nibble = ch.start << 9;
    adpcm_a_reset(ch.codec);
    ch.output = 0;
}

void adpcm_a_unit::write(uint8_t reg, uint8_t data) {
    if (reg == 0x00) {
        for (int i = 0; i < adpcm_a_channels; i++) {
            if (!(data >> i & 1)) continue;
            if (data & 0x80) {
                m_ch[i].playing = 0;
                m_ch[i].output = 0;
            } else {
                key_on(m_ch[i]);
            }
        }
        return;
    }
    if (reg == 0x01) {
        m_total_level = data & 0x3F;
        return;
    }
    int i = reg & 7;
    if (i >= adpcm_a_channels) return;
    channel& ch = m_ch[i];
    switch (reg & 0x38) {
    case 0x08:
        ch.pan = data >> 6;
        ch.level = data & 0x1F;
        break;
    case 0x10: ch.start = (ch.start & 0xFF00) | data; break;
    case 0x18: ch.start = (ch.start & 0x00FF) | (uint32_t)data << 8; break;
    case 0x20: ch.end = (ch.end & 0xFF00) | data; break;
    case 0x28: ch.end = (ch.end & 0x00FF) | (uint32_t)data << 8; break;
    default: break;
    }
}

void adpcm_a_unit::decode(channel& ch, uint8_t& ended, uint8_t bit) {
    // The last nibble of the sample is the low nibble of byte (end << 8) | $FF.
    uint32_t last = ((ch.end << 8 | 0xFF) << 1) | 1;
    if (ch.nibble > last) {
        ch.playing = 0;
        ch.output = 0;
        ended |= bit;
        return;
    }
    uint8_t byte = m_intf.ymfm_external_read(ACCESS_ADPCM_A, ch.nibble >> 1);
    uint8_t nib = (ch.nibble & 1) ? (byte & 15) : (byte >> 4);
    ch.nibble++;
    int32_t sample = adpcm_a_decode(ch.codec, nib);
    ch.output = apply_volume(sample, (63u - m_total_level) + (31u - ch.level));
}

void adpcm_a_unit::run(uint32_t clocks, int32_t& left, int32_t& right, uint8_t& ended) {
    while (clocks > 0) {
        if (m_clock_rest == 0) {
            for (int i = 0; i < adpcm_a_channels; i++)
                if (m_ch[i].playing) decode(m_ch[i], ended, (uint8_t)(1 << i));
            m_clock_rest = adpcm_a_clocks;
        }
        uint32_t span = clocks < m_clock_rest ? clocks : m_clock_rest;
        m_clock_rest -= span;
        clocks -= span;
    }
    for (const channel& ch : m_ch) {
        if (ch.pan & 2) left += ch.output;
        if (ch.pan & 1) right += ch.output;
    }
}
