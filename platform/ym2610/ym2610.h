// The YM2610: FM (four channels on the die), SSG, ADPCM-A and ADPCM-B behind four ports.
//
//   port 0  write: register address, bank 0          read: status 0 (busy, timer flags B A)
//   port 1  write: data to the bank 0 register        read: the SSG register addressed ($00-$0F)
//   port 2  write: register address, bank 1          read: status 1, the ADPCM end flags
//   port 3  write: data to the bank 1 register        read: 0
//
// Bank 0: $00-$0F SSG, $10-$1B ADPCM-B, $1C flag control, $20-$B6 FM channel slots 0-2.
// Bank 1: $00-$2D ADPCM-A, $30-$B6 FM channel slots 3-5.
//
//   status 1  x-------  ADPCM-B end;  --xxxxxx  ADPCM-A channel 5-0 end
//   $1C       x-------  clear and mask the ADPCM-B flag; --xxxxxx the ADPCM-A flags
//             (a flag stays masked until the bit is written 0 again)
//
// The chip runs at 8 MHz. At medium fidelity each output covers 144 chip clocks: one FM sample,
// 4.5 SSG ticks, a third of an ADPCM-A sample.
#pragma once

#include <cstdint>

#include "platform/ym2610/adpcm_a.h"
#include "platform/ym2610/adpcm_b.h"
#include "platform/ym2610/fm_engine.h"
#include "platform/ym2610/ssg.h"
#include "platform/ym2610/ymfm_interface.h"

// A sum of the chip's outputs held to the 16-bit range of a sample.
inline int16_t clamp16(int32_t v) { return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

enum ymfm_fidelity : uint8_t {
    OPN_FIDELITY_MAX = 0,
    OPN_FIDELITY_MIN = 1,
    OPN_FIDELITY_MED = 2,
};

class ym2610 {
public:
    static constexpr uint32_t outputs = 3;   // FM + ADPCM left, FM + ADPCM right, SSG
    struct output_data {
        int32_t data[outputs];
    };

    ym2610(ymfm_interface& intf, uint32_t channel_mask);

    // Fidelity trades accuracy for speed; every setting here makes one output per FM sample
    // (144 chip clocks), with the SSG averaged over it.
    void set_fidelity(ymfm_fidelity fidelity) { m_fidelity = fidelity; }
    void update_prescale();
    uint32_t clocks_per_output() const { return m_clocks_per_output; }

    void reset();
    uint8_t read(uint32_t port);
    void write(uint32_t port, uint8_t data);
    void generate(output_data* output, uint32_t numsamples = 1);

    fm_engine& fm() { return m_fm; }

private:
    void write_register(unsigned bank, uint8_t reg, uint8_t data);
    void raise_flags(uint8_t flags) { m_end_flags |= flags & (uint8_t)~m_flag_mask; }

    ymfm_fidelity m_fidelity;
    uint32_t m_clocks_per_output;
    ymfm_interface& m_intf;
    fm_engine m_fm;
    ssg_unit m_ssg;
    adpcm_a_unit m_adpcm_a;
    adpcm_b_unit m_adpcm_b;
    uint8_t m_address;
    uint8_t m_end_flags;
    uint8_t m_flag_mask;
};
