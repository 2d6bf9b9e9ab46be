// The FM section: phase generator, envelope generator, operators, algorithms and the LFO.
#include "platform/ym2610/fm_engine.h"

#include <cmath>

namespace {

// ---------------------------------------------------------------------------------------------
// Operator output: the sine is looked up as an attenuation (-log2 of a quarter sine, 8 fraction
// bits), the envelope's attenuation is added in the same log domain, and the sum is turned back
// into a linear magnitude by a power table (10 fraction bits under an implied leading one) and a
// shift: a 13-bit magnitude, so an operator gives at most +-8188.

constexpr int sine_quarter = 256;

struct operator_tables {
    uint16_t log_sine[sine_quarter];   // -log2(sin) x 256 over the first quarter wave
    uint16_t power[256];               // 4 x (1024 + round(1024 x (2^(j / 256) - 1))), j = 255 - i
    operator_tables() {
        for (int i = 0; i < sine_quarter; i++) {
            double s = std::sin((i + 0.5) * M_PI / (2 * sine_quarter));
            log_sine[i] = (uint16_t)std::lround(-std::log2(s) * 256.0);
            int32_t mantissa = (int32_t)std::lround((std::exp2((255 - i) / 256.0) - 1) * 1024.0);
            power[i] = (uint16_t)((mantissa | 0x400) << 2);
        }
    }
};
const operator_tables tables;

// index: 10-bit sine phase; attenuation: 10-bit, 0.09375 dB (1/64 octave) per step.
inline int32_t operator_wave(uint32_t index, uint32_t attenuation) {
    uint32_t q = index & 0xFF;
    if (index & 0x100) q = 0xFF - q;
    uint32_t total = tables.log_sine[q] + (attenuation << 2);
    int32_t magnitude = total >= (13 << 8) ? 0 : tables.power[total & 0xFF] >> (total >> 8);
    return (index & 0x200) ? -magnitude : magnitude;
}

// ---------------------------------------------------------------------------------------------
// Detune, in phase-step units, by key code and the magnitude of DT (bit 2 of DT negates it).
//                                       DT = 0  1   2   3
// clang-format off
const uint8_t detune_table[32][4] = {
    {0, 0, 1, 2},  {0, 0, 1, 2},  {0, 0, 1, 2},  {0, 0, 1, 2},    // block 0
    {0, 1, 2, 2},  {0, 1, 2, 3},  {0, 1, 2, 3},  {0, 1, 2, 3},    // block 1
    {0, 1, 2, 4},  {0, 1, 3, 4},  {0, 1, 3, 4},  {0, 1, 3, 5},    // block 2
    {0, 2, 4, 5},  {0, 2, 4, 6},  {0, 2, 4, 6},  {0, 2, 5, 7},    // block 3
    {0, 2, 5, 8},  {0, 3, 6, 8},  {0, 3, 6, 9},  {0, 3, 7, 10},   // block 4
    {0, 4, 8, 11}, {0, 4, 8, 12}, {0, 4, 9, 13}, {0, 5, 10, 14},  // block 5
    {0, 5, 11, 16}, {0, 6, 12, 17}, {0, 6, 13, 19}, {0, 7, 14, 20},  // block 6
    {0, 8, 16, 22}, {0, 8, 16, 22}, {0, 8, 16, 22}, {0, 8, 16, 22},  // block 7
};
// clang-format on

// ---------------------------------------------------------------------------------------------
// Envelope rates. The effective rate (0-63) is 2 x R + the key-scaling offset for AR, DR and SR,
// and 4 x RR + 2 + the offset for release. The envelope clock ticks every third sample. Below
// rate 48 a rate 4k + m steps once every 2^(11 - k) ticks, by the 0/1 pattern of row m; from 48 up
// it steps on every tick by the row of its own rate.
constexpr int eg_clock_divider = 3;
constexpr int eg_first_tick_divider = 1;   // after reset the first tick falls in the third sample
// clang-format off
const uint8_t eg_increments[20][8] = {
    {0, 1, 0, 1, 0, 1, 0, 1},  // rates 4k + 0 below 48
    {0, 1, 0, 1, 1, 1, 0, 1},  // rates 4k + 1
    {0, 1, 1, 1, 0, 1, 1, 1},  // rates 4k + 2
    {0, 1, 1, 1, 1, 1, 1, 1},  // rates 4k + 3
    {1, 1, 1, 1, 1, 1, 1, 1},  // 48
    {1, 1, 1, 2, 1, 1, 1, 2},  // 49
    {1, 2, 1, 2, 1, 2, 1, 2},  // 50
    {1, 2, 2, 2, 1, 2, 2, 2},  // 51
    {2, 2, 2, 2, 2, 2, 2, 2},  // 52
    {2, 2, 2, 4, 2, 2, 2, 4},  // 53
    {2, 4, 2, 4, 2, 4, 2, 4},  // 54
    {2, 4, 4, 4, 2, 4, 4, 4},  // 55
    {4, 4, 4, 4, 4, 4, 4, 4},  // 56
    {4, 4, 4, 8, 4, 4, 4, 8},  // 57
    {4, 8, 4, 8, 4, 8, 4, 8},  // 58
    {4, 8, 8, 8, 4, 8, 8, 8},  // 59
    {8, 8, 8, 8, 8, 8, 8, 8},  // 60
    {8, 8, 8, 8, 8, 8, 8, 8},  // 61
    {8, 8, 8, 8, 8, 8, 8, 8},  // 62
    {8, 8, 8, 8, 8, 8, 8, 8},  // 63
};
// clang-format on
constexpr uint16_t eg_silent = 0x3FF;
constexpr uint16_t eg_ssg_limit = 0x200;   // SSG-EG turns at half the range, stepping 4x

// The increment of rate (0-63) at envelope tick `counter`; 0 when the rate does not step now.
inline uint32_t eg_increment(uint32_t rate, uint32_t counter) {
    if (rate == 0) return 0;
    if (rate < 48) {
        uint32_t shift = 11 - (rate >> 2);
        if (counter & ((1u << shift) - 1)) return 0;
        return eg_increments[rate & 3][(counter >> shift) & 7];
    }
    return eg_increments[rate - 44][counter & 7];
}

// ---------------------------------------------------------------------------------------------
// LFO: 128 steps per period; samples per step for each frequency setting, and the depths.
//                              3.98 5.56 6.02 6.37 6.88 9.63 48.1 72.2 Hz
const uint32_t lfo_samples_per_step[8] = {108, 77, 71, 67, 62, 44, 8, 5};
// AM depth by AMS: shift applied to the 0-126 triangle (0, 1.4, 5.9, 11.8 dB).
const uint8_t lfo_am_shift[4] = {8, 3, 1, 0};
// PM: the LFO's 128 steps make 32 PM steps, four each; a quarter wave of eight, mirrored in the
// second quarter, the F-number raised over the first half period and lowered over the second.
// The change in F-number units for an F-number of 1024 (bit 10 alone), by PMS and quarter step;
// other F-numbers scale by their top seven bits: offset = (F-number >> 4) x row >> 6. Depths 0.0
// 3.4 6.7 10 13 20 40 80 cents at the top of the wave (rows 1, 2 and 4 follow the depths).
constexpr int lfo_pm_quarter = 8;
// clang-format off
const uint8_t lfo_pm_rows[8][lfo_pm_quarter] = {
    {0, 0, 0, 0, 0, 0, 0, 0},        // PMS 0
    {0, 0, 0, 0, 2, 2, 2, 2},        // PMS 1
    {0, 0, 0, 2, 2, 2, 4, 4},        // PMS 2
    {0, 0, 2, 2, 4, 4, 6, 6},        // PMS 3
    {0, 0, 2, 4, 4, 4, 6, 8},        // PMS 4
    {0, 0, 4, 6, 8, 8, 10, 12},      // PMS 5
    {0, 0, 8, 12, 16, 16, 20, 24},   // PMS 6
    {0, 0, 16, 24, 32, 32, 40, 48},  // PMS 7
};
// clang-format on

// The F-number under PM at LFO step lfo_step (0-127).
inline uint32_t lfo_pm_fnum(uint32_t fnum, uint32_t pms, uint32_t lfo_step) {
    uint32_t pm_step = lfo_step >> 2;   // 0-31
    uint32_t quarter = pm_step & 7;
    if (pm_step & 8) quarter = 7 - quarter;
    uint32_t offset = ((fnum >> 4) * lfo_pm_rows[pms][quarter]) >> 6;
    return (pm_step & 16) ? fnum - offset : fnum + offset;
}

// The eight algorithms: which slots feed each slot (bit k = Sk+1) and which are heard.
struct algorithm_row {
    uint8_t inputs[4];
    uint8_t carriers;
};
// clang-format off
const algorithm_row algorithms[8] = {
    //  S1 S2 S3     S4          carriers
    {{0, 1, 2,     4},         8},              // 0: S1 -> S2 -> S3 -> S4
    {{0, 0, 1 | 2, 4},         8},              // 1: (S1 + S2) -> S3 -> S4
    {{0, 0, 2,     1 | 4},     8},              // 2: (S1 + (S2 -> S3)) -> S4
    {{0, 1, 0,     2 | 4},     8},              // 3: ((S1 -> S2) + S3) -> S4
    {{0, 1, 0,     4},         2 | 8},          // 4: (S1 -> S2) + (S3 -> S4)
    {{0, 1, 1,     1},         2 | 4 | 8},      // 5: S1 -> each of S2, S3, S4
    {{0, 1, 0,     0},         2 | 4 | 8},      // 6: (S1 -> S2) + S3 + S4
    {{0, 0, 0,     0},         1 | 2 | 4 | 8},  // 7: S1 + S2 + S3 + S4
};
// clang-format on

// Register order n of an operator field -> slot (S1 S3 S2 S4 -> 0 2 1 3).
const int register_slot[4] = {0, 2, 1, 3};

// The key code: block and the top F-number bits, the index for detune and key scaling.
inline uint32_t key_code(uint32_t fnum, uint32_t block) {
    uint32_t f11 = fnum >> 10 & 1, f10 = fnum >> 9 & 1, f9 = fnum >> 8 & 1, f8 = fnum >> 7 & 1;
    uint32_t n3 = (f11 & (f10 | f9 | f8)) | ((f11 ^ 1) & f10 & f9 & f8);
    return block << 2 | f11 << 1 | n3;
}

constexpr uint8_t mode_ch3_mask = 0xC0, mode_csm = 0x80;
constexpr int csm_channel = 2;   // channel 3, the one timer A keys in CSM mode
constexpr uint8_t key_register = 1, key_csm = 2;

inline bool channel_idle(const fm_channel& ch) {
    for (const fm_operator& op : ch.op)
        if (op.eg_state != eg_release || op.attenuation < eg_silent) return false;
    return true;
}

}   // namespace

fm_engine::fm_engine(ymfm_interface& intf, uint32_t channel_mask)
    : m_intf(intf), m_channel_mask(channel_mask) {
    m_intf.m_engine = this;
    reset();
}

void fm_engine::reset() {
    for (fm_channel& ch : m_ch) {
        ch = fm_channel{};
        ch.pan = 3;
        for (fm_operator& op : ch.op) {
            op.attenuation = eg_silent;
            op.eg_state = eg_release;
        }
    }
    m_fnum_latch[0] = m_fnum_latch[1] = 0;
    for (int i = 0; i < 3; i++) m_ch3_fnum[i] = 0, m_ch3_block[i] = 0;
    m_ch3_latch = 0;
    m_mode = 0;
    m_lfo_enable = m_lfo_rate = 0;
    m_lfo_counter = m_lfo_step = m_lfo_output = 0;
    m_eg_divider = eg_first_tick_divider;
    m_eg_counter = 0;
    m_timer_a = 0;
    m_timer_b = 0;
    m_status = 0;
    m_steps_dirty = 1;
}

void fm_engine::write(unsigned bank, uint8_t reg, uint8_t data) {
    if (reg < 0x30) {
        if (bank != 0) return;
        switch (reg) {
        case 0x22:
            m_lfo_enable = data >> 3 & 1;
            m_lfo_rate = data & 7;
            if (!m_lfo_enable) m_lfo_counter = m_lfo_step = m_lfo_output = 0;
            m_steps_dirty = 1;
            break;
        case 0x24: m_timer_a = (uint16_t)((m_timer_a & 3) | data << 2); break;
        case 0x25: m_timer_a = (uint16_t)((m_timer_a & 0x3FC) | (data & 3)); break;
        case 0x26: m_timer_b = data; break;
        case 0x27: m_intf.ymfm_sync_mode_write(data); break;
        case 0x28: {
            int index = (data & 3) + ((data & 4) ? 3 : 0);
            if ((data & 3) == 3 || !(m_channel_mask >> index & 1)) break;
            for (int slot = 0; slot < fm_operators; slot++)
                key(m_ch[index], slot, data >> (4 + slot) & 1, key_register);
            break;
        }
        default: break;
        }
        return;
    }
    int c = reg & 3;
    if (c == 3 || reg > 0xB6) return;
    fm_channel& ch = m_ch[c + 3 * bank];
    if (reg < 0xA0) {
        fm_operator& op = ch.op[register_slot[reg >> 2 & 3]];
        switch (reg & 0xF0) {
        case 0x30:
            op.detune = data >> 4 & 7;
            op.multiple = data & 15;
            m_steps_dirty = 1;
            break;
        case 0x40: op.total_level = data & 0x7F; break;
        case 0x50:
            op.key_scale = data >> 6;
            op.attack_rate = data & 0x1F;
            break;
        case 0x60:
            op.am_on = data >> 7;
            op.decay_rate = data & 0x1F;
            break;
        case 0x70: op.sustain_rate = data & 0x1F; break;
        case 0x80:
            op.sustain_level = data >> 4;
            op.release_rate = data & 15;
            break;
        case 0x90: op.ssg_eg = data & 15; break;
        }
        return;
    }
    if (reg < 0xB0) m_steps_dirty = 1;
    switch (reg & 0xFC) {
    case 0xA0:
        ch.fnum = (uint16_t)((m_fnum_latch[bank] & 7) << 8 | data);
        ch.block = m_fnum_latch[bank] >> 3 & 7;
        break;
    case 0xA4: m_fnum_latch[bank] = data & 0x3F; break;
    case 0xA8:
        if (bank == 0) {
            m_ch3_fnum[c] = (uint16_t)((m_ch3_latch & 7) << 8 | data);
            m_ch3_block[c] = m_ch3_latch >> 3 & 7;
        }
        break;
    case 0xAC:
        if (bank == 0) m_ch3_latch = data & 0x3F;
        break;
    case 0xB0:
        ch.feedback = data >> 3 & 7;
        ch.algorithm = data & 7;
        break;
    case 0xB4:
        ch.pan = data >> 6;
        ch.ams = data >> 4 & 3;
        ch.pms = data & 7;
        m_steps_dirty = 1;
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Mode register and timers. The host runs the timers (ymfm_set_timer tells it the period in
// chip clocks: timer A 144 x (1024 - TA), timer B 2304 x (256 - TB)).

void fm_engine::engine_mode_write(uint8_t data) {
    uint8_t old = m_mode;
    m_mode = data;
    if ((data & mode_ch3_mask) != mode_csm)
        for (int slot = 0; slot < fm_operators; slot++)
            key(m_ch[csm_channel], slot, false, key_csm);
    m_steps_dirty = 1;
    for (uint32_t t = 0; t < 2; t++) {
        if ((data >> t & 1) && !(old >> t & 1)) start_timer(t);
        if (!(data >> t & 1)) m_intf.ymfm_set_timer(t, -1);
    }
    m_status &= (uint8_t) ~(data >> 4 & 3);
    m_intf.ymfm_sync_check_interrupts();
}

void fm_engine::start_timer(uint32_t tnum) {
    int32_t clocks = tnum == 0 ? 144 * (1024 - m_timer_a) : 2304 * (256 - m_timer_b);
    m_intf.ymfm_set_timer(tnum, clocks);
}

void fm_engine::timer_expired(uint32_t tnum) {
    if (m_mode >> (2 + tnum) & 1) m_status |= (uint8_t)(1 << tnum);
    // CSM: an overflow of timer A keys every operator of channel 3 on; the key holds while the
    // channel stays in CSM mode, so later overflows do not restart a note still sounding
    if (tnum == 0 && (m_mode & mode_ch3_mask) == mode_csm && (m_channel_mask >> csm_channel & 1))
        for (int slot = 0; slot < fm_operators; slot++) key(m_ch[csm_channel], slot, true, key_csm);
    if (m_mode >> tnum & 1) start_timer(tnum);
    m_intf.ymfm_sync_check_interrupts();
}

void fm_engine::engine_check_interrupts() { m_intf.ymfm_update_irq((m_status & 3) != 0); }

// ---------------------------------------------------------------------------------------------
// Envelope generator.

// An operator is keyed while its key-on register bit or a CSM key holds it (op.key: bit 0 the
// register, bit 1 CSM); the envelope starts or releases when the two together change.
void fm_engine::key(fm_channel& ch, int slot, bool on, uint8_t source) {
    fm_operator& op = ch.op[slot];
    uint8_t keys = on ? (uint8_t)(op.key | source) : (uint8_t)(op.key & ~source);
    bool was = op.key != 0;
    op.key = keys;
    if (was == (keys != 0)) return;
    if (keys) {
        op.phase = 0;
        op.eg_state = eg_attack;
        op.ssg_invert = op.ssg_eg >> 2 & 1;
        op.ssg_held = 0;
        if (2 * op.attack_rate >= 62) {
            op.attenuation = 0;
            op.eg_state = eg_decay;
        }
    } else {
        // Leaving an inverted SSG-EG phase, release starts from the level that was heard (a
        // shape held low is past the turning point, and the release silences it at once).
        if ((op.ssg_eg & 8) && op.ssg_invert)
            op.attenuation = (uint16_t)((eg_ssg_limit - op.attenuation) & eg_silent);
        op.ssg_invert = 0;
        op.ssg_held = 0;
        op.eg_state = eg_release;
    }
}

// SSG-EG looks at the attenuation every sample, so a turn comes in the sample after the
// envelope tick that reached it: the shape repeats, alternates or holds; a releasing operator
// that has fallen past the turning point goes silent.
static void ssg_eg_turn(fm_operator& op) {
    if (op.attenuation < eg_ssg_limit) return;
    if (op.eg_state == eg_release) {
        op.attenuation = eg_silent;
        return;
    }
    if (op.ssg_held) return;
    bool hold = op.ssg_eg & 1, alternate = op.ssg_eg & 2;
    if (alternate) op.ssg_invert ^= 1;
    if (hold) {
        op.ssg_held = 1;
    } else {
        // a plain repeat (no alternate) starts the operator over, its phase included
        op.attenuation = 0;
        if (!alternate) op.phase = 0;
        op.eg_state = 2 * op.attack_rate >= 62 ? eg_decay : eg_attack;
    }
}

void fm_engine::clock_envelope(fm_operator& op, uint32_t keycode) {
    bool ssg = (op.ssg_eg & 8) != 0;
    if (op.ssg_held) return;

    uint32_t ks = keycode >> (3 - op.key_scale);
    uint32_t r;
    switch (op.eg_state) {
    case eg_attack: r = op.attack_rate; break;
    case eg_decay: r = op.decay_rate; break;
    case eg_sustain: r = op.sustain_rate; break;
    default: r = 0; break;
    }
    uint32_t rate = op.eg_state == eg_release ? (uint32_t)op.release_rate * 4 + 2 + ks
                    : r == 0                  ? 0
                                              : 2 * r + ks;
    if (rate > 63) rate = 63;
    uint32_t inc = eg_increment(rate, m_eg_counter);
    if (inc == 0) return;

    if (op.eg_state == eg_attack) {
        if (rate >= 62) {
            op.attenuation = 0;
        } else {
            int32_t a = op.attenuation;
            a += (~a * (int32_t)inc) >> 4;
            op.attenuation = (uint16_t)(a < 0 ? 0 : a);
        }
        if (op.attenuation == 0) op.eg_state = eg_decay;
        return;
    }
    uint32_t a = op.attenuation + (ssg ? 4 * inc : inc);
    uint32_t limit = ssg ? eg_ssg_limit : eg_silent;
    if (a > limit && op.eg_state != eg_release) a = ssg ? limit : eg_silent;
    if (a > eg_silent) a = eg_silent;
    op.attenuation = (uint16_t)a;
    if (op.eg_state == eg_decay) {
        // Sustain level 15 means 93 dB; the others 3 dB per step.
        uint32_t sl = op.sustain_level == 15 ? 0x3E0 : (uint32_t)op.sustain_level << 5;
        if (op.attenuation >= sl) op.eg_state = eg_sustain;
    }
}

// ---------------------------------------------------------------------------------------------
// Phase generator: (F-number << block) / 2, plus detune, times the multiple, into a 20-bit
// accumulator. The pitch is F-number x 2^(block - 1) x (clock / 144) / 2^20 Hz.

uint32_t fm_engine::phase_step(const fm_operator& op, uint32_t fnum, uint32_t block,
                               uint32_t pms) const {
    if (pms) fnum = lfo_pm_fnum(fnum, pms, m_lfo_output);
    uint32_t keycode = key_code(fnum & 0x7FF, block);
    int32_t dt = detune_table[keycode][op.detune & 3];
    if (op.detune & 4) dt = -dt;
    uint32_t base = (((fnum << block) >> 1) + (uint32_t)dt) & 0x1FFFF;
    uint32_t step = op.multiple == 0 ? base >> 1 : base * op.multiple;
    return step & 0xFFFFF;
}

// Channel 3 special mode: S1, S2, S3 take their own frequencies ($A9, $AA, $A8).
void fm_engine::operator_pitch(int index, int slot, uint32_t& fnum, uint32_t& block) const {
    const fm_channel& ch = m_ch[index];
    fnum = ch.fnum;
    block = ch.block;
    if (index == 2 && (m_mode & mode_ch3_mask) && slot < 3) {
        static const int special_reg[3] = {1, 2, 0};
        fnum = m_ch3_fnum[special_reg[slot]];
        block = m_ch3_block[special_reg[slot]];
    }
}

void fm_engine::update_steps() {
    for (int i = 0; i < fm_channel_slots; i++) {
        for (int slot = 0; slot < fm_operators; slot++) {
            uint32_t fnum, block;
            operator_pitch(i, slot, fnum, block);
            fm_operator& op = m_ch[i].op[slot];
            op.step = phase_step(op, fnum, block, m_lfo_enable ? m_ch[i].pms : 0);
        }
    }
    m_steps_dirty = 0;
}

int32_t fm_engine::channel_output(fm_channel& ch, int index) {
    // AM: a triangle at its deepest at step 0, so a stopped LFO (held at step 0) still
    // attenuates the operators with AM on by the full depth of their channel's AMS
    uint32_t am = ch.ams ? (m_lfo_output < 64 ? 126 - m_lfo_output * 2 : (m_lfo_output - 64) * 2) >>
                               lfo_am_shift[ch.ams]
                         : 0;
    const algorithm_row& row = algorithms[ch.algorithm];
    int32_t out[fm_operators];
    for (int slot = 0; slot < fm_operators; slot++) {
        fm_operator& op = ch.op[slot];
        if (op.ssg_eg & 8) ssg_eg_turn(op);
        if (m_eg_divider == 0) {
            uint32_t fnum, block;
            operator_pitch(index, slot, fnum, block);
            clock_envelope(op, key_code(fnum, block));
        }

        // modulation input, in sine-index units: S1 its own feedback, the others half the sum
        // of the outputs that feed them
        int32_t mod;
        if (slot == 0) {
            mod = ch.feedback ? (ch.feedback_in[0] + ch.feedback_in[1]) >> (10 - ch.feedback) : 0;
        } else {
            int32_t in = 0;
            for (int k = 0; k < slot; k++)
                if (row.inputs[slot] >> k & 1) in += out[k];
            mod = in >> 1;
        }

        uint32_t att = op.attenuation;
        if ((op.ssg_eg & 8) && op.eg_state != eg_release) {
            if (op.ssg_held) att = op.ssg_invert ? 0 : eg_silent;
            else if (op.ssg_invert) att = (eg_ssg_limit - att) & eg_silent;
        }
        att += (uint32_t)op.total_level << 3;
        if (op.am_on) att += am;
        if (att > eg_silent) att = eg_silent;

        op.phase = (op.phase + op.step) & 0xFFFFF;
        out[slot] = operator_wave(((op.phase >> 10) + (uint32_t)mod) & 0x3FF, att);
    }
    ch.feedback_in[1] = ch.feedback_in[0];
    ch.feedback_in[0] = out[0];

    // The carriers reach the output at half their operator scale, summed without a limit.
    int32_t sum = 0;
    for (int slot = 0; slot < fm_operators; slot++)
        if (row.carriers >> slot & 1) sum += out[slot] >> 1;
    return sum;
}

void fm_engine::clock(int32_t& left, int32_t& right) {
    if (m_steps_dirty) update_steps();
    if (m_eg_divider == 0) m_eg_counter++;
    left = right = 0;
    for (int i = 0; i < fm_channel_slots; i++) {
        if (!(m_channel_mask >> i & 1)) continue;
        fm_channel& ch = m_ch[i];
        if (channel_idle(ch)) {
            // Every operator has released to silence: the channel gives 0 and nothing in it
            // changes that can be heard (a key on starts each phase from 0 again).
            ch.feedback_in[0] = ch.feedback_in[1] = 0;
            continue;
        }
        int32_t v = channel_output(ch, i);
        if (ch.pan & 2) left += v;
        if (ch.pan & 1) right += v;
    }
    if (++m_eg_divider == eg_clock_divider) m_eg_divider = 0;
    // AM and PM follow the LFO a sample late; the phase steps change with each PM step
    if (m_lfo_output != m_lfo_step && (m_lfo_step & 3) == 0) m_steps_dirty = 1;
    m_lfo_output = m_lfo_step;
    if (m_lfo_enable && ++m_lfo_counter >= lfo_samples_per_step[m_lfo_rate]) {
        m_lfo_counter = 0;
        m_lfo_step = (m_lfo_step + 1) & 127;
    }
}
