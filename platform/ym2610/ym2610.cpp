// The YM2610's ports, register routing and output mixing.
#include "platform/ym2610/ym2610.h"

namespace {
constexpr uint32_t fm_sample_clocks = 144;   // chip clocks per FM sample
constexpr uint8_t adpcm_b_end_flag = 0x80;
constexpr uint8_t status_busy = 0x80;
}   // namespace

ym2610::ym2610(ymfm_interface& intf, uint32_t channel_mask)
    : m_fidelity(OPN_FIDELITY_MAX), m_clocks_per_output(fm_sample_clocks), m_intf(intf),
      m_fm(intf, channel_mask), m_adpcm_a(intf), m_adpcm_b(intf) {
    reset();
}

// The output span stays at 144 clocks whatever fidelity is set, so a change of m_fidelity alters
// neither the rate nor the mixing here.
void ym2610::update_prescale() { m_clocks_per_output = fm_sample_clocks; }

void ym2610::reset() {
    m_fm.reset();
    m_ssg.reset();
    m_adpcm_a.reset();
    m_adpcm_b.reset();
    m_address = 0;
    m_end_flags = 0;
    m_flag_mask = 0;
}

uint8_t ym2610::read(uint32_t port) {
    switch (port & 3) {
    case 0: return (uint8_t)((m_intf.ymfm_is_busy() ? status_busy : 0) | m_fm.status());
    case 1: return m_address < 0x10 ? m_ssg.read(m_address) : 0;
    case 2: return m_end_flags;
    default: return 0;
    }
}

void ym2610::write(uint32_t port, uint8_t data) {
    switch (port & 3) {
    case 0:
    // Both address ports share one latch; the bank comes from the data port used afterwards.
    case 2: m_address = data; break;
    case 1: write_register(0, m_address, data); break;
    case 3: write_register(1, m_address, data); break;
    }
}

void ym2610::write_register(unsigned bank, uint8_t reg, uint8_t data) {
    if (bank == 0 && reg < 0x10) {
        m_ssg.write(reg, data);
    } else if (bank == 0 && reg < 0x1C) {
        m_adpcm_b.write(reg, data);
    } else if (bank == 0 && reg == 0x1C) {
        // Bit 6 is dropped. Writing $81 clears and masks the ADPCM-B and channel 0 flags; a later
        // $00 unmasks them but brings back no flag lost meanwhile.
        m_flag_mask = data & 0xBF;
        m_end_flags &= (uint8_t)~m_flag_mask;
    } else if (bank == 1 && reg < 0x30) {
        // Takes all of bank 1 below $30, so the FM branch sees bank 1 only from $30 up; bank 0
        // $1D-$1F match no branch and are ignored.
        m_adpcm_a.write(reg, data);
    } else if (reg >= 0x20) {
        m_fm.write(bank, reg, data);
    }
}

void ym2610::generate(output_data* output, uint32_t numsamples) {
    for (uint32_t i = 0; i < numsamples; i++) {
        int32_t left, right;
        // Must come first: left and right are uninitialised until the FM sample fills them.
        m_fm.clock(left, right);

        uint8_t a_ended = 0;
        m_adpcm_a.run(m_clocks_per_output, left, right, a_ended);
        bool b_ended = false;
        m_adpcm_b.clock(left, right, b_ended);
        raise_flags((uint8_t)(a_ended | (b_ended ? adpcm_b_end_flag : 0)));

        output[i].data[0] = clamp16(left);
        output[i].data[1] = clamp16(right);
        // Needs no clamp: three channels at 32764 thirds-scaled units average to at most 32764.
        output[i].data[2] = m_ssg.run(m_clocks_per_output);
    }
}
