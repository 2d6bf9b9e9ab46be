// The YM2610's ADPCM-B (delta-T) unit: one channel of 4-bit ADPCM from the sample ROM at a
// rate set by delta-N.
//
// Bank 0 registers:
//   $10      control 1   x-------  start; ---x---- repeat; -------x reset
//   $11      control 2   xx------  left, right
//   $12/$13  start       address bits 15-8 / 23-16 of the sample, in 256-byte units
//   $14/$15  end         the sample ends with the last byte of this 256-byte unit
//   $19/$1A  delta-N     16 bits: the sample position advances delta-N / 65536 per output
//                        (clock / 144 outputs per second; 65536 plays a nibble per output)
//   $1B      level       xxxxxxxx  linear volume, 255 loudest
#pragma once

#include <cstdint>

#include "platform/ym2610/adpcm_codec.h"
#include "platform/ym2610/ymfm_interface.h"

class adpcm_b_unit {
public:
    explicit adpcm_b_unit(ymfm_interface& intf) : m_intf(intf) {}
    void reset();
    void write(uint8_t reg, uint8_t data);
    // One output step: adds the panned output; sets ended when the sample ran out.
    void clock(int32_t& left, int32_t& right, bool& ended);

private:
    void start();
    uint8_t nibble_at(uint32_t nibble);

    ymfm_interface& m_intf;
    uint8_t m_control;
    uint8_t m_pan;
    uint32_t m_start;
    uint32_t m_end;
    uint32_t m_delta_n;
    uint32_t m_level;
    uint8_t m_playing;
    uint32_t m_nibble;     // next nibble address (byte address x 2 + low-nibble bit)
    uint32_t m_position;   // fraction towards the next nibble, 16 bits
    adpcm_b_state m_codec;
    int32_t m_previous;   // the two decoded samples the output lies between
    int32_t m_current;
};
