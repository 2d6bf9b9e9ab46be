// ADPCM-B playback: start, end, rate, level, panning, repeat and the end flag.
#include "platform/ym2610/adpcm_b.h"

namespace {
constexpr uint8_t control_start = 0x80, control_repeat = 0x10, control_reset = 0x01;
constexpr uint32_t position_one = 0x10000;
}   // namespace

void adpcm_b_unit::reset() {
    m_control = 0;
    m_pan = 3;
    m_start = m_end = 0;
    m_delta_n = 0;
    m_level = 0;
    m_playing = 0;
    m_nibble = 0;
    m_position = 0;
    adpcm_b_reset(m_codec);
    m_previous = m_current = 0;
}

void adpcm_b_unit::start() {
    m_playing = 1;
    m_nibble = m_start << 9;
    m_position = 0;
    adpcm_b_reset(m_codec);
    m_previous = m_current = 0;
}

void adpcm_b_unit::write(uint8_t reg, uint8_t data) {
    switch (reg) {
    case 0x10:
        // every write with start set (and reset clear) plays from the start address again
        m_control = data;
        if ((data & control_reset) || !(data & control_start)) m_playing = 0;
        else start();
        break;
    case 0x11: m_pan = data >> 6; break;
    case 0x12: m_start = (m_start & 0xFF00) | data; break;
    case 0x13: m_start = (m_start & 0x00FF) | (uint32_t)data << 8; break;
    case 0x14: m_end = (m_end & 0xFF00) | data; break;
    case 0x15: m_end = (m_end & 0x00FF) | (uint32_t)data << 8; break;
    case 0x19: m_delta_n = (m_delta_n & 0xFF00) | data; break;
    case 0x1A: m_delta_n = (m_delta_n & 0x00FF) | (uint32_t)data << 8; break;
    case 0x1B: m_level = data; break;
    default: break;
    }
}

uint8_t adpcm_b_unit::nibble_at(uint32_t nibble) {
    uint8_t byte = m_intf.ymfm_external_read(ACCESS_ADPCM_B, nibble >> 1);
    return (nibble & 1) ? (byte & 15) : (byte >> 4);
}

void adpcm_b_unit::clock(int32_t& left, int32_t& right, bool& ended) {
    if (!m_playing) return;
    m_position += m_delta_n;
    while (m_position >= position_one && m_playing) {
        m_position -= position_one;
        uint32_t last = ((m_end << 8 | 0xFF) << 1) | 1;
        if (m_nibble >= last) {
            // The end address is reached as its last nibble comes up: the end flag rises (at
            // every pass, repeating or not); a repeat starts the decoder afresh on that last
            // nibble and reads on from the start address, otherwise playback stops.
            ended = true;
            if (!(m_control & control_repeat)) {
                m_playing = 0;
                m_previous = m_current = 0;
                return;
            }
            uint32_t at = m_nibble;
            start();
            m_current = adpcm_b_decode(m_codec, nibble_at(at));
            continue;
        }
        m_previous = m_current;
        m_current = adpcm_b_decode(m_codec, nibble_at(m_nibble++));
    }
    // linear interpolation between the last two samples, then the level (+-16383 at most)
    int64_t frac = m_position;
    int32_t sample =
        (int32_t)((m_previous * (int64_t)(position_one - frac) + m_current * frac) >> 16);
    int32_t out = (int32_t)(((int64_t)sample * m_level) >> 9);
    if (m_pan & 2) left += out;
    if (m_pan & 1) right += out;
}
