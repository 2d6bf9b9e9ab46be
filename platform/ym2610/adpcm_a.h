// The YM2610's ADPCM-A unit: six channels of 4-bit ADPCM from the sample ROM, at one sample
// per 432 chip clocks (every third output at medium fidelity).
//
// Bank 1 registers (ch = channel 0-5):
//   $00        key           x-------  1 = key off (dump), 0 = key on; --xxxxxx channels
//   $01        total level   --xxxxxx  0.75 dB steps, $3F loudest
//   $08+ch     pan / level   xx------  left, right; ---xxxxx channel level, $1F loudest
//   $10+ch     start low     address bits 15-8 of the sample, in 256-byte units
//   $18+ch     start high    address bits 23-16
//   $20+ch     end low       the sample ends with the last byte of this 256-byte unit
//   $28+ch     end high
#pragma once

#include <cstdint>

#include "platform/ym2610/adpcm_codec.h"
#include "platform/ym2610/ymfm_interface.h"

constexpr int adpcm_a_channels = 6;
constexpr uint32_t adpcm_a_clocks = 432;
constexpr uint32_t adpcm_a_first_sample_clocks = 288;

class adpcm_a_unit {
public:
    explicit adpcm_a_unit(ymfm_interface& intf) : m_intf(intf) {}
    void reset();
    void write(uint8_t reg, uint8_t data);
    // Advance by the given chip clocks and add the panned output; end flags of the channels
    // that reached their end address are ORed into ended.
    void run(uint32_t clocks, int32_t& left, int32_t& right, uint8_t& ended);

private:
    struct channel {
        uint8_t playing;
        uint8_t pan;      // bit 1 left, bit 0 right
        uint8_t level;    // 0-31
        uint32_t start;   // 16-bit register value
        uint32_t end;
        uint32_t nibble;   // nibble address: byte address x 2, + 1 for the low nibble
        adpcm_a_state codec;
        int32_t output;   // the last decoded sample, volume applied
    };
    void key_on(channel& ch);
    void decode(channel& ch, uint8_t& ended, uint8_t bit);

    ymfm_interface& m_intf;
    channel m_ch[adpcm_a_channels];
    uint8_t m_total_level;
    uint32_t m_clock_rest;   // chip clocks short of the next sample
};
