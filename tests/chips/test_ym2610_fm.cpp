// The FM section measured from its output: pitch, detune and multiple, envelope times,
// levels, algorithms, feedback, LFO, channel 3 special mode, panning and SSG-EG.
#include <gtest/gtest.h>

#include "tests/ym2610_fixture.h"

namespace {

// (F-number << block) / 2 (+ detune), times the multiple, per 2^20 of phase per output.
double fm_formula(unsigned block, unsigned fnum, unsigned mul, int detune) {
    double step = (double)((fnum << block) >> 1) + detune;
    return step * (mul ? mul : 0.5) * output_rate / 1048576.0;
}

TEST(Ym2610Fm, NotesPlayAtTheFormulaPitch) {
    // clang-format off
    struct row {
        int ch;
        unsigned block, fnum, mul, dt;
        int detune;   // the detune the key code picks, in phase-step units
    } rows[] = {
        {1, 4, 0x26A, 1, 0, 0},     // A4-ish on the first bank
        {5, 4, 0x26A, 1, 0, 0},     // the same on the second bank
        {2, 2, 0x400, 1, 0, 0},
        {4, 6, 0x1F0, 1, 0, 0},
        {1, 3, 0x300, 0, 0, 0},     // multiple 0 halves
        {1, 3, 0x300, 3, 0, 0},
        {2, 4, 0x400, 1, 3, 9},     // key code 18: detune 3 adds 9
        {2, 4, 0x400, 1, 7, -9},    // and detune 7 subtracts it
        {4, 7, 0x7FF, 1, 2, 16},    // key code 31: detune 2 adds 16
    };
    // clang-format on
    for (const row& r : rows) {
        chip_fixture f;
        f.fm_voice(r.ch, 8, 7, (uint8_t)(r.dt << 4 | r.mul));
        f.fm_pitch(r.ch, r.block, r.fnum);
        f.fm_key(r.ch, 15);
        auto v = f.run(40000, r.ch == 5 || r.ch == 4 ? 1 : 0);
        double want = fm_formula(r.block, r.fnum, r.mul, r.detune);
        EXPECT_NEAR(measured_frequency(v), want, want * 2e-4)
            << "channel " << r.ch << " block " << r.block << " fnum " << r.fnum;
        EXPECT_GT(peak(v), 4000);   // one carrier at full level: +-4084
    }
}

TEST(Ym2610Fm, ChannelsOutsideTheMaskAreSilent) {
    for (int ch : {0, 3}) {
        chip_fixture f;
        f.fm_voice(ch, 15);
        f.fm_pitch(ch, 4, 0x26A);
        f.fm_key(ch, 15);
        EXPECT_EQ(peak(f.run(2000)), 0) << ch;
    }
}

// Envelope attenuation of channel 1's S4 while a note decays from full level.
struct decay_case {
    unsigned decay_rate, key_scale, block;
    int rate;   // the effective rate the chip should use
};

size_t outputs_until(chip_fixture& f, int slot, uint16_t attenuation, size_t limit) {
    for (size_t i = 0; i < limit; i++) {
        if (f.chip.fm().attenuation(1, slot) >= attenuation) return i;
        f.run(1);
    }
    return limit;
}

// Mean attenuation increment per update, and updates per envelope tick, from the rate table.
double eg_steps_per_output(int rate) {
    const double ticks_per_output = 1.0 / 3.0;
    if (rate < 48) {
        double per_update = (4 + (rate & 3)) / 8.0;
        return per_update / (1 << (11 - rate / 4)) * ticks_per_output;
    }
    double per_tick = (4 + (rate & 3)) / 8.0 * (1 << (rate / 4 - 11));
    return std::min(per_tick, 8.0) * ticks_per_output;
}

TEST(Ym2610Fm, DecayTimesFollowTheRateTable) {
    // Block 4, F-number $26A has key code 16, which key scaling 0 adds as 16 >> 3 = 2; block 7,
    // F-number $700 has key code 31.
    // clang-format off
    decay_case rows[] = {
        {16, 0, 4, 34}, {17, 0, 4, 36}, {20, 0, 4, 42}, {23, 0, 4, 48},
        {25, 0, 4, 52}, {27, 0, 4, 56}, {29, 0, 4, 60}, {31, 0, 4, 63},
        {16, 3, 7, 63},        // key scaling 3 adds the whole key code: 32 + 31, held at 63
        {10, 3, 7, 51},        // 20 + 31
        {16, 1, 7, 32 + 7},    // key scaling 1 adds key code >> 2
    };
    // clang-format on
    for (const decay_case& r : rows) {
        chip_fixture f;
        f.fm_voice(1, 8);
        f.reg(0, 0x5D, (uint8_t)(r.key_scale << 6 | 0x1F));
        f.reg(0, 0x6D, (uint8_t)r.decay_rate);
        f.reg(0, 0x8D, 0xFF);   // sustain level 15: decay runs on to 93 dB
        f.fm_pitch(1, r.block, r.block == 7 ? 0x700 : 0x26A);
        f.fm_key(1, 8);
        ASSERT_EQ(f.chip.fm().attenuation(1, 3), 0);
        size_t t = outputs_until(f, 3, 256, 200000);
        double want = 256.0 / eg_steps_per_output(r.rate);
        EXPECT_NEAR((double)t, want, want * 0.05 + 24) << "rate " << r.rate;
    }
}

TEST(Ym2610Fm, AttackHalvesEveryFourRatesAndIsInstantAtTheTop) {
    auto attack_time = [](unsigned ar) {
        chip_fixture f;
        f.fm_voice(1, 8);
        f.reg(0, 0x5D, (uint8_t)ar);
        f.fm_pitch(1, 4, 0x26A);
        f.fm_key(1, 8);
        size_t i = 0;
        while (f.chip.fm().attenuation(1, 3) != 0 && i < 400000) f.run(1), i++;
        return (double)i;
    };
    for (unsigned ar : {8u, 12u, 16u}) {
        double slow = attack_time(ar), fast = attack_time(ar + 2);
        EXPECT_GT(slow, 100.0);
        EXPECT_NEAR(slow / fast, 2.0, 0.1) << "AR " << ar;
    }
    EXPECT_LE(attack_time(31), 1.0);
}

TEST(Ym2610Fm, ReleaseAfterKeyOffUsesFourTimesTheRatePlusTwo) {
    chip_fixture f;
    f.fm_voice(1, 8);
    f.reg(0, 0x8D, 0x07);   // sustain level 0, release rate 7: 4 x 7 + 2 + key code 16 >> 3
    f.fm_pitch(1, 4, 0x26A);
    f.fm_key(1, 8);
    f.run(10);
    f.fm_key(1, 0);
    size_t t = outputs_until(f, 3, 256, 400000);
    double want = 256.0 / eg_steps_per_output(32);
    EXPECT_NEAR((double)t, want, want * 0.05 + 24);
}

TEST(Ym2610Fm, TotalLevelAttenuatesInThreeQuarterDecibelSteps) {
    struct row {
        uint8_t tl;
        double ratio;
    } rows[] = {{8, 0.5}, {16, 0.25}, {32, 1.0 / 16}};
    chip_fixture ref;
    ref.fm_voice(1, 8);
    ref.fm_pitch(1, 4, 0x26A);
    ref.fm_key(1, 8);
    double full = peak(ref.run(4000), 1000);
    for (const row& r : rows) {
        chip_fixture f;
        f.fm_voice(1, 8);
        f.reg(0, 0x4D, r.tl);
        f.fm_pitch(1, 4, 0x26A);
        f.fm_key(1, 8);
        EXPECT_NEAR(peak(f.run(4000), 1000) / full, r.ratio, r.ratio * 0.02) << "TL " << (int)r.tl;
    }
}

// Which operators are heard alone, and which modulator changes which carrier's wave.
TEST(Ym2610Fm, AlgorithmsConnectTheirOperators) {
    const unsigned carriers[8] = {8, 8, 8, 8, 0xA, 0xE, 0xE, 0xF};
    for (int alg = 0; alg < 8; alg++) {
        for (int slot = 0; slot < 4; slot++) {
            chip_fixture f;
            f.fm_voice(1, 1u << slot, alg);
            f.fm_pitch(1, 4, 0x26A);
            f.fm_key(1, 15);
            bool heard = peak(f.run(2000)) > 1000;
            EXPECT_EQ(heard, (carriers[alg] >> slot & 1) != 0) << "alg " << alg << " S" << slot + 1;
        }
    }
    // A modulator changes what is heard when it feeds, directly or through the operators that
    // are on with it, a carrier. Operators on run at TL 8 so that carrier sums do not clip.
    // clang-format off
    struct link { int alg, from; unsigned on; bool modulates; } links[] = {
        {0, 2, 8, true},   {0, 1, 0xC, true},  {0, 0, 0xE, true},  {1, 0, 0xC, true},
        {1, 1, 0xC, true}, {2, 0, 8, true},    {2, 1, 0xC, true},  {3, 0, 0xA, true},
        {3, 2, 8, true},   {4, 0, 2, true},    {4, 2, 8, true},    {5, 0, 2, true},
        {5, 0, 4, true},   {5, 0, 8, true},    {6, 0, 2, true},
        {4, 0, 8, false},  {6, 0, 0xC, false}, {7, 0, 0x8, false}, {3, 0, 0xC, false},
        {1, 0, 0x8, false}, {2, 1, 0x8, false},
    };
    // clang-format on
    static const uint8_t tl_reg[4] = {0x41, 0x49, 0x45, 0x4D};
    auto wave = [](int alg, unsigned on) {
        chip_fixture f;
        f.fm_voice(1, 0, alg);
        for (int s = 0; s < 4; s++)
            if (on >> s & 1) f.reg(0, tl_reg[s], 8);
        f.fm_pitch(1, 4, 0x26A);
        f.fm_key(1, 15);
        return f.run(1500);
    };
    for (const link& l : links) {
        auto plain = wave(l.alg, l.on), modulated = wave(l.alg, l.on | 1u << l.from);
        // a modulator that is itself a carrier adds its own wave: take that share out
        if (carriers[l.alg] >> l.from & 1) {
            auto alone = wave(l.alg, 1u << l.from);
            for (size_t i = 0; i < modulated.size(); i++) modulated[i] -= alone[i];
        }
        int64_t diff = 0;
        for (size_t i = 0; i < plain.size(); i++) diff += std::abs(plain[i] - modulated[i]);
        EXPECT_EQ(diff / (int64_t)plain.size() > 200, l.modulates)
            << "alg " << l.alg << " S" << l.from + 1 << " with " << l.on;
    }
}

TEST(Ym2610Fm, FeedbackAddsHarmonicsToTheFirstOperator) {
    auto first_operator = [](uint8_t feedback) {
        chip_fixture f;
        f.fm_voice(1, 1);
        f.reg(0, 0xB1, (uint8_t)(feedback << 3 | 7));
        f.fm_pitch(1, 4, 0x26A);
        f.fm_key(1, 1);
        return f.run(3000);
    };
    auto pure = first_operator(0), light = first_operator(2), heavy = first_operator(7);
    auto distance = [](const std::vector<int32_t>& a, const std::vector<int32_t>& b) {
        int64_t d = 0;
        for (size_t i = 0; i < a.size(); i++) d += std::abs(a[i] - b[i]);
        return (double)d / (double)a.size();
    };
    double d_light = distance(pure, light), d_heavy = distance(pure, heavy);
    EXPECT_GT(d_light, 10.0);
    EXPECT_GT(d_heavy, 4 * d_light);
    // the fundamental stays where it was
    double want = fm_formula(4, 0x26A, 1, 0);
    EXPECT_NEAR(measured_frequency(light), want, want * 1e-3);
}

TEST(Ym2610Fm, PanningSendsAChannelLeftRightOrBoth) {
    struct row {
        uint8_t pan;
        bool left, right;
    } rows[] = {{0xC0, true, true}, {0x80, true, false}, {0x40, false, true}, {0x00, false, false}};
    for (const row& r : rows) {
        chip_fixture f;
        f.fm_voice(2, 8);
        f.reg(0, 0xB6, r.pan);
        f.fm_pitch(2, 4, 0x26A);
        f.fm_key(2, 8);
        EXPECT_EQ(peak(f.run(1000, 0)) > 4000, r.left) << std::hex << (int)r.pan;
        EXPECT_EQ(peak(f.run(1000, 1)) > 4000, r.right) << std::hex << (int)r.pan;
    }
}

TEST(Ym2610Fm, LfoAmplitudeAndPitchModulation) {
    // LFO at 5.56 Hz (77 outputs per step, 128 steps); measure over two periods.
    const size_t period = 77 * 128;
    {
        chip_fixture f;
        f.fm_voice(1, 8);
        f.reg(0, 0x22, 0x08 | 1);
        f.reg(0, 0x6D, 0x80);            // AM on for S4
        f.reg(0, 0xB5, 0xC0 | 3 << 4);   // AMS 3: 11.8 dB
        f.fm_pitch(1, 5, 0x26A);
        f.fm_key(1, 8);
        auto v = f.run(2 * period);
        int32_t lo = INT32_MAX, hi = 0;
        for (size_t w = 0; w + 200 < v.size(); w += 100) {
            int32_t p = peak(v, w, w + 100);
            lo = std::min(lo, p), hi = std::max(hi, p);
        }
        double db = 20 * std::log10((double)hi / lo);
        EXPECT_NEAR(db, 11.8, 1.0);
    }
    {
        // a stopped LFO rests at its deepest AM: AMS 3 holds S4 11.8 dB down, AMS 0 not at all
        auto level = [](uint8_t ams) {
            chip_fixture f;
            f.fm_voice(1, 8);
            f.reg(0, 0x22, 0);
            f.reg(0, 0x6D, 0x80);
            f.reg(0, 0xB5, (uint8_t)(0xC0 | ams << 4));
            f.fm_pitch(1, 5, 0x26A);
            f.fm_key(1, 8);
            return (double)peak(f.run(2000), 1000);
        };
        EXPECT_NEAR(20 * std::log10(level(0) / level(3)), 11.8, 0.3);
    }
    {
        chip_fixture f;
        f.fm_voice(1, 8);
        f.reg(0, 0x22, 0x08 | 1);
        f.reg(0, 0xB5, 0xC0 | 7);   // PMS 7: 80 cents
        f.fm_pitch(1, 5, 0x26A);
        f.fm_key(1, 8);
        auto v = f.run(2 * period);
        double lo = 1e9, hi = 0;
        for (size_t w = 0; w + 400 <= v.size(); w += 400) {
            std::vector<int32_t> part(v.begin() + (long)w, v.begin() + (long)w + 400);
            double fr = measured_frequency(part);
            lo = std::min(lo, fr), hi = std::max(hi, fr);
        }
        double cents = 1200 * std::log2(hi / lo);
        EXPECT_NEAR(cents, 160, 25);
    }
}

// CSM mode: an overflow of timer A keys channel 3 on (the host reports the overflow); in the
// other modes an overflow keys nothing. Leaving CSM mode releases the note.
TEST(Ym2610Fm, CsmModeKeysChannel3AtTimerAOverflow) {
    for (uint8_t mode : {0x85, 0x05, 0x45}) {
        chip_fixture f;
        f.fm_voice(2, 8);
        f.fm_pitch(2, 4, 0x26A);
        f.reg(0, 0x27, mode);
        EXPECT_EQ(peak(f.run(500)), 0) << std::hex << (int)mode;
        f.chip.fm().timer_expired(0);
        bool csm = mode == 0x85;
        EXPECT_EQ(peak(f.run(500)) > 4000, csm) << std::hex << (int)mode;
        if (!csm) continue;
        f.reg(0, 0x27, 0x05);
        f.run(2000);   // release rate 15: gone in a few ms
        EXPECT_EQ(peak(f.run(500)), 0);
    }
}

TEST(Ym2610Fm, Channel3SpecialModeGivesOperatorsTheirOwnPitch) {
    for (uint8_t mode : {0x00, 0x40}) {
        chip_fixture f;
        f.fm_voice(2, 1);               // S1 alone
        f.fm_pitch(2, 4, 0x26A);        // the channel's own F-number
        f.reg(0, 0xAD, 3 << 3 | 0x4);   // S1's special F-number: block 3, $480
        f.reg(0, 0xA9, 0x80);
        f.reg(0, 0x27, mode);
        f.fm_key(2, 15);
        double want = mode ? fm_formula(3, 0x480, 1, 0) : fm_formula(4, 0x26A, 1, 0);
        EXPECT_NEAR(measured_frequency(f.run(20000)), want, want * 1e-3) << (int)mode;
    }
}

// SSG-EG shapes: repeating ones keep coming back to full level, held ones stay put.
TEST(Ym2610Fm, SsgEnvelopeShapesRepeatAlternateAndHold) {
    // clang-format off
    struct row { uint8_t shape; bool repeats; int end; } rows[] = {
        {0x8, true, 0},  {0x9, false, -1}, {0xA, true, 0},  {0xB, false, 1},
        {0xC, true, 0},  {0xD, false, 1},  {0xE, true, 0},  {0xF, false, -1},
    };  // end: -1 silent, 1 loud, 0 still moving
    // clang-format on
    for (const row& r : rows) {
        chip_fixture f;
        f.fm_voice(1, 8);
        f.reg(0, 0x6D, 12);   // rate 26, 4x: about 16,000 outputs to the turn
        f.reg(0, 0x7D, 12);
        f.reg(0, 0x8D, 0xFF);
        f.reg(0, 0x9D, r.shape);
        f.fm_pitch(1, 6, 0x26A);
        f.fm_key(1, 8);
        auto v = f.run(70000);
        // count the windows in which the level climbs back above half after dropping below it
        int rises = 0;
        bool low = false;
        for (size_t w = 0; w + 500 <= v.size(); w += 500) {
            int32_t p = peak(v, w, w + 500);
            if (p < 500) low = true;
            else if (p > 2000 && low) rises++, low = false;
        }
        EXPECT_EQ(rises >= 2, r.repeats) << std::hex << (int)r.shape << " rises " << rises;
        int32_t tail = peak(v, v.size() - 2000);
        if (r.end < 0) {
            EXPECT_EQ(tail, 0) << std::hex << (int)r.shape;
            f.fm_key(1, 0);   // and a key off does not bring it back
            EXPECT_EQ(peak(f.run(2000)), 0) << std::hex << (int)r.shape;
        } else if (r.end > 0) {
            EXPECT_GT(tail, 4000) << std::hex << (int)r.shape;
        }
    }
}

}   // namespace
