// The SSG: tone counters, noise, envelope and the logarithmic volume DAC.
#include "platform/ym2610/ssg.h"

#include <cmath>

namespace {

// Output of one channel at each of the 32 DAC levels, 1.5 dB apart; level 0 is silent.
constexpr double ssg_channel_max = 5120.0;
struct volume_table {
    int32_t level[32];
    volume_table() {
        level[0] = 0;
        for (int i = 1; i < 32; i++)
            level[i] = (int32_t)std::lround(ssg_channel_max * std::pow(10.0, -1.5 * (31 - i) / 20.0));
    }
};
const volume_table volumes;

constexpr uint8_t shape_continue = 8, shape_attack = 4, shape_alternate = 2, shape_hold = 1;

}  // namespace

void ssg_unit::reset() {
    for (uint8_t& r : m_regs) r = 0;
    m_clock_rest = 0;
    for (int i = 0; i < 3; i++) m_tone_count[i] = 0, m_tone_out[i] = 0;
    m_noise_count = 0;
    m_noise_lfsr = 1;
    m_env_count = 0;
    m_env_step = 31;
    m_env_flip = 0;
    m_env_holding = 0;
}

void ssg_unit::write(uint8_t reg, uint8_t data) {
    reg &= 15;
    m_regs[reg] = data;
    if (reg == 0x0D) {
        m_env_count = 0;
        m_env_step = 31;
        m_env_flip = (data & shape_attack) ? 31 : 0;
        m_env_holding = 0;
    }
}

void ssg_unit::tick() {
    for (int c = 0; c < 3; c++) {
        uint32_t period = (m_regs[2 * c + 1] & 15) << 8 | m_regs[2 * c];
        if (period == 0) period = 1;
        if (++m_tone_count[c] >= period) {
            m_tone_count[c] = 0;
            m_tone_out[c] ^= 1;
        }
    }
    uint32_t np = m_regs[6] & 0x1F;
    if (np == 0) np = 1;
    if (++m_noise_count >= 2 * np) {
        m_noise_count = 0;
        // 17-bit shift register, taps at bits 0 and 3
        uint32_t bit = (m_noise_lfsr ^ (m_noise_lfsr >> 3)) & 1;
        m_noise_lfsr = (m_noise_lfsr >> 1) | (bit << 16);
    }
    uint32_t ep = m_regs[0x0C] << 8 | m_regs[0x0B];
    if (ep == 0) ep = 1;
    if (!m_env_holding && ++m_env_count >= ep) {
        m_env_count = 0;
        if (m_env_step > 0) {
            m_env_step--;
        } else {
            uint8_t shape = m_regs[0x0D];
            if (!(shape & shape_continue)) {
                m_env_flip = 0;
                m_env_holding = 1;
            } else if (shape & shape_hold) {
                if (shape & shape_alternate) m_env_flip ^= 31;
                m_env_holding = 1;
            } else {
                if (shape & shape_alternate) m_env_flip ^= 31;
                m_env_step = 31;
            }
        }
    }
}

// Each channel sits at +level while its tone and noise gates are both open (a gate switched off
// in the mixer counts as open) and at -level otherwise.
int32_t ssg_unit::level() const {
    uint8_t mixer = m_regs[7];
    uint32_t env = m_env_step ^ m_env_flip;
    int32_t sum = 0;
    for (int c = 0; c < 3; c++) {
        uint8_t vol = m_regs[8 + c];
        uint32_t dac = (vol & 0x10) ? env : (vol & 15) ? (uint32_t)(vol & 15) * 2 + 1 : 0;
        bool tone = m_tone_out[c] || (mixer >> c & 1);
        bool noise = (m_noise_lfsr & 1) || (mixer >> (c + 3) & 1);
        sum += (tone && noise) ? volumes.level[dac] : -volumes.level[dac];
    }
    return sum;
}

int32_t ssg_unit::run(uint32_t clocks) {
    // Average the output over the span, tick by tick, weighting the partial ticks.
    int64_t acc = 0;
    uint32_t left = clocks;
    while (left > 0) {
        if (m_clock_rest == 0) {
            tick();
            m_clock_rest = ssg_tick_clocks;
        }
        uint32_t span = left < m_clock_rest ? left : m_clock_rest;
        acc += (int64_t)level() * span;
        m_clock_rest -= span;
        left -= span;
    }
    return clocks ? (int32_t)(acc / clocks) : 0;
}
