// The SSG: tone counters, noise, envelope and the logarithmic volume DAC.
#include "platform/ym2610/ssg.h"

namespace {

// Output of one channel at each of the 32 DAC levels (a fixed level v uses step 2v + 1), in
// thirds of the output's unit: the three channels share 16 bits, so their sum is divided by 3.
// The levels are the chip's measured ones: about 1.5 dB apart at the top, flatter towards the
// bottom; level 0 is silent.
constexpr int32_t dac_channels = 3;
const int32_t dac_levels[32] = {
    0,     64,    156,   282,   356,   444,   524,   612,     // 0-7
    738,   882,   1017,  1170,  1402,  1672,  1930,  2224,    // 8-15
    2668,  3190,  3706,  4292,  5152,  6162,  7152,  8270,    // 16-23
    10000, 12012, 14046, 16309, 19926, 23952, 28264, 32764,   // 24-31
};

constexpr uint8_t shape_continue = 8, shape_attack = 4, shape_alternate = 2, shape_hold = 1;

}   // namespace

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
    m_output = 0;
    for (int c = 0; c < 3; c++) m_tone_period[c] = 1;
    m_noise_period = 2;
    m_env_period = 1;
    update_amplitudes();
}

// A period of 0 counts as 1.
static uint32_t at_least_one(uint32_t period) { return period ? period : 1; }

void ssg_unit::update_amplitudes() {
    uint32_t env = m_env_step ^ m_env_flip;
    for (int c = 0; c < 3; c++) {
        uint8_t vol = m_regs[8 + c];
        uint32_t dac = (vol & 0x10) ? env : (vol & 15) ? (uint32_t)(vol & 15) * 2 + 1 : 0;
        m_amplitude[c] = dac_levels[dac];
    }
}

void ssg_unit::write(uint8_t reg, uint8_t data) {
    reg &= 15;
    m_regs[reg] = data;
    if (reg < 6) {
        int c = reg >> 1;
        m_tone_period[c] = at_least_one((m_regs[2 * c + 1] & 15) << 8 | m_regs[2 * c]);
    } else if (reg == 0x06) {
        m_noise_period = 2 * at_least_one(data & 0x1F);
    } else if (reg == 0x0B || reg == 0x0C) {
        m_env_period = at_least_one(m_regs[0x0C] << 8 | m_regs[0x0B]);
    } else if (reg == 0x0D) {
        m_env_count = 0;
        m_env_step = 31;
        m_env_flip = (data & shape_attack) ? 31 : 0;
        m_env_holding = 0;
    }
    update_amplitudes();
}

void ssg_unit::tick() {
    for (int c = 0; c < 3; c++) {
        if (++m_tone_count[c] >= m_tone_period[c]) {
            m_tone_count[c] = 0;
            m_tone_out[c] ^= 1;
        }
    }
    if (++m_noise_count >= m_noise_period) {
        m_noise_count = 0;
        // 17-bit shift register, taps at bits 0 and 3
        uint32_t bit = (m_noise_lfsr ^ (m_noise_lfsr >> 3)) & 1;
        m_noise_lfsr = (m_noise_lfsr >> 1) | (bit << 16);
    }
    if (!m_env_holding && ++m_env_count >= m_env_period) {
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
        update_amplitudes();
    }
    // the output holds from tick to tick: a register write is heard from the next tick on
    m_output = level();
}

// Each channel gives its level while its tone and noise gates are both open (a gate switched off
// in the mixer counts as open) and 0 otherwise: the output never goes below 0, so a level or
// envelope change moves its mean as well.
int32_t ssg_unit::level() const {
    uint8_t mixer = m_regs[7];
    int32_t sum = 0;
    for (int c = 0; c < 3; c++) {
        bool tone = m_tone_out[c] || (mixer >> c & 1);
        bool noise = (m_noise_lfsr & 1) || (mixer >> (c + 3) & 1);
        if (tone && noise) sum += m_amplitude[c];
    }
    return sum;
}

int32_t ssg_unit::run(uint32_t clocks) {
    uint32_t left = clocks;
    auto silent = [this] {
        return !m_output && !m_amplitude[0] && !m_amplitude[1] && !m_amplitude[2];
    };
    if (silent()) {
        // all three DACs at 0: only the counters move, tick by tick, until the span ends or
        // the envelope brings a level up (the rest of the span is then averaged as usual)
        while (left >= m_clock_rest && silent()) {
            left -= m_clock_rest;
            tick();
            m_clock_rest = ssg_tick_clocks;
        }
        if (silent()) {
            m_clock_rest -= left;
            return 0;
        }
    }
    // Average the output over the span, tick by tick, weighting the partial ticks.
    int64_t acc = 0;
    while (left > 0) {
        if (m_clock_rest == 0) {
            tick();
            m_clock_rest = ssg_tick_clocks;
        }
        uint32_t span = left < m_clock_rest ? left : m_clock_rest;
        acc += (int64_t)m_output * span;
        m_clock_rest -= span;
        left -= span;
    }
    return clocks ? (int32_t)(acc / (dac_channels * (int64_t)clocks)) : 0;
}
