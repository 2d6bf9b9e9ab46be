// The SSG, the two ADPCM units and the status reads, measured from the chip's outputs.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ym2610/adpcm_codec.h"
#include "tests/ym2610_fixture.h"

namespace {

TEST(Ym2610Ssg, TonePeriodsGiveClockOver64TimesThePeriod) {
    for (unsigned tp : {40u, 100u, 333u, 1000u, 4095u}) {
        for (int c = 0; c < 3; c++) {
            chip_fixture f;
            f.reg(0, (uint8_t)(2 * c), (uint8_t)tp);
            f.reg(0, (uint8_t)(2 * c + 1), (uint8_t)(tp >> 8));
            f.reg(0, 0x07, 0x3F & ~(1 << c));   // tone on for this channel only, no noise
            f.reg(0, (uint8_t)(0x08 + c), 15);
            auto v = f.run(tp > 1000 ? 120000 : 30000, 2);
            // the other two channels sit at 0 (level 0): the wave is this channel's square,
            // between 0 and its level; centred on 0 for the zero crossings
            int32_t top = peak(v);
            for (int32_t& x : v) x = 2 * x - top;
            double want = chip_clock / (64.0 * tp);
            EXPECT_NEAR(measured_frequency(v), want, want * 2e-3) << "TP " << tp << " ch " << c;
        }
    }
}

TEST(Ym2610Ssg, NoiseStepsEveryTwiceThePeriodOfTicks) {
    for (unsigned np : {4u, 16u, 31u}) {
        chip_fixture f;
        f.reg(0, 0x06, (uint8_t)np);
        f.reg(0, 0x07, 0x30 | 0x07);   // channel A: noise only
        f.reg(0, 0x08, 15);
        auto v = f.run(200000, 2);
        // a random bit changes on half of the shift register's steps
        size_t changes = 0;
        for (size_t i = 1; i < v.size(); i++) changes += (v[i] > 0) != (v[i - 1] > 0);
        double steps_per_output = 144.0 / (64.0 * np);
        double want = v.size() * steps_per_output / 2;
        EXPECT_NEAR((double)changes, want, want * 0.06) << "NP " << np;
    }
}

// With tone and noise off the channel holds its level: the DAC value shows directly. The top
// level is a third of 16 bits; the law is about 3 dB a fixed level near the top and flatter
// below (the chip's measured output, dB under the top level).
TEST(Ym2610Ssg, FixedLevelsFollowTheVolumeTable) {
    auto level = [](uint8_t vol) {
        chip_fixture f;
        f.reg(0, 0x07, 0x3F);
        f.reg(0, 0x08, vol);
        return (double)f.run(10, 2)[9];
    };
    EXPECT_EQ(level(0), 0.0);
    double top = level(15);
    EXPECT_EQ(top, 10921.0);
    struct row {
        uint8_t vol;
        double db;
    } rows[] = {
        {14, 2.72}, {12, 8.72}, {10, 14.51}, {8, 20.23},
        {6, 25.85}, {4, 31.40}, {2, 37.36},  {1, 41.30},
    };
    for (const row& r : rows)
        EXPECT_NEAR(20 * std::log10(top / level(r.vol)), r.db, 0.02) << (int)r.vol;
}

TEST(Ym2610Ssg, EnvelopeShapesAndPeriod) {
    // shape -> level after the first cycle: 0 silent, 31 top, -1 still moving
    // clang-format off
    struct row { uint8_t shape; int first_half; int settles; } rows[] = {
        {0x00, -1, 0},  {0x04, +1, 0},  {0x08, -1, -1}, {0x09, -1, 0},
        {0x0A, -1, -1}, {0x0B, -1, 31}, {0x0C, +1, -1}, {0x0D, +1, 31},
        {0x0E, +1, -1}, {0x0F, +1, 0},
    };
    // clang-format on
    const unsigned ep = 9;   // one cycle = 1024 x EP chip clocks = 64 outputs
    for (const row& r : rows) {
        chip_fixture f;
        f.reg(0, 0x07, 0x3F);
        f.reg(0, 0x08, 0x10);
        f.reg(0, 0x0B, (uint8_t)ep);
        f.reg(0, 0x0D, r.shape);
        auto v = f.run(640, 2);
        int32_t top = 0;
        for (int32_t x : v) top = std::max(top, x);
        // falling shapes start high, rising ones low
        EXPECT_EQ(v[2] > v[60], r.first_half < 0) << std::hex << (int)r.shape;
        int32_t a = v[600], b = v[630];
        if (r.settles == 0) {
            EXPECT_EQ(a, 0) << std::hex << (int)r.shape;
            EXPECT_EQ(b, 0);
        } else if (r.settles == 31) {
            EXPECT_EQ(a, top) << std::hex << (int)r.shape;
            EXPECT_EQ(b, top);
        } else {
            EXPECT_NE(a, b) << std::hex << (int)r.shape;
        }
    }
    // the sawtooth repeats every 1024 x EP chip clocks
    chip_fixture f;
    f.reg(0, 0x07, 0x3F);
    f.reg(0, 0x08, 0x10);
    f.reg(0, 0x0B, 90);
    f.reg(0, 0x0D, 0x08);
    auto v = f.run(20000, 2);
    // each cycle falls slowly through half the top level and jumps back up through it once
    int32_t half = peak(v) / 2;
    size_t jumps = 0;
    for (size_t i = 1; i < v.size(); i++) jumps += v[i - 1] < half && v[i] >= half;
    double want = v.size() * 144.0 / (1024.0 * 90);
    EXPECT_NEAR((double)jumps, want, 1.0);
}

// ---------------------------------------------------------------------------------------------

std::vector<int16_t> sine(size_t n, double amplitude, double period) {
    std::vector<int16_t> s(n);
    for (size_t i = 0; i < n; i++)
        s[i] = (int16_t)std::lround(amplitude * std::sin(2 * M_PI * i / period));
    return s;
}

// Puts encoded data at byte offset `at` (a multiple of 256) of a ROM of `size` bytes.
void place(rom_host& host, size_t size, size_t at, const std::vector<uint8_t>& data) {
    host.rom.assign(size, 0x80);   // a fill that decodes to a loud ramp if read by mistake
    std::copy(data.begin(), data.end(), host.rom.begin() + (long)at);
}

double rms_error(const std::vector<double>& got, const std::vector<int16_t>& want, size_t n) {
    double e = 0;
    for (size_t i = 0; i < n; i++) e += (got[i] - want[i]) * (got[i] - want[i]);
    return std::sqrt(e / n);
}

struct adpcm_a_setup {
    chip_fixture f;
    // channel ch plays bytes [start << 8, (end << 8) + 255]
    void play(int ch, uint16_t start, uint16_t end, uint8_t pan_level = 0xDF,
              uint8_t total = 0x3F) {
        f.reg(1, 0x01, total);
        f.reg(1, (uint8_t)(0x08 + ch), pan_level);
        f.reg(1, (uint8_t)(0x10 + ch), (uint8_t)start);
        f.reg(1, (uint8_t)(0x18 + ch), (uint8_t)(start >> 8));
        f.reg(1, (uint8_t)(0x20 + ch), (uint8_t)end);
        f.reg(1, (uint8_t)(0x28 + ch), (uint8_t)(end >> 8));
        f.reg(1, 0x00, (uint8_t)(1 << ch));
    }
};

TEST(Ym2610AdpcmA, EncodedSampleDecodesBackStopsAtTheEndAndRaisesItsFlag) {
    const size_t n = 4096;   // 2 KB: units $12 .. $19
    auto src = sine(n, 1500, 37.3);
    std::vector<uint8_t> enc(n / 2);
    adpcm_a_encode(src.data(), n, enc.data());
    for (int ch : {0, 3, 5}) {
        adpcm_a_setup s;
        place(s.f.host, 0x10000, 0x1200, enc);
        s.play(ch, 0x12, 0x19);
        EXPECT_EQ(s.f.chip.read(2), 0);
        // one sample per three outputs, the first in the third after reset; full level is
        // the sample x 15 / 8, at bits 15-4 of the output (x 4)
        auto v = s.f.run(3 * n + 30);
        std::vector<double> got(n);
        for (size_t i = 0; i < n; i++) got[i] = v[3 * i + 2] / 7.5;
        EXPECT_LT(rms_error(got, src, n), 1500 * 0.05) << ch;
        EXPECT_EQ(s.f.chip.read(2), 1 << ch);   // the end flag
        EXPECT_EQ(peak(v, 3 * n + 5), 0);       // silent after the end
        // flag control clears and masks the flag; the mask lifts with a 0 write
        s.f.reg(0, 0x1C, (uint8_t)(1 << ch));
        EXPECT_EQ(s.f.chip.read(2), 0);
        s.f.reg(0, 0x1C, 0);
        s.play(ch, 0x12, 0x12);
        s.f.run(3 * 520);
        EXPECT_EQ(s.f.chip.read(2), 1 << ch);
    }
}

TEST(Ym2610AdpcmA, KeyOffStopsAndLevelsPanAndAttenuate) {
    auto src = sine(2048, 1500, 50);
    std::vector<uint8_t> enc(1024);
    adpcm_a_encode(src.data(), 2048, enc.data());
    // 0.75 dB steps of total level and channel level add up
    // clang-format off
    struct row { uint8_t pan_level, total; double left, right; } rows[] = {
        {0xDF, 0x3F, 1, 1},  {0x9F, 0x3F, 1, 0},    {0x5F, 0x3F, 0, 1},
        {0xDF, 0x37, 0.5, 0.5}, {0xD7, 0x3F, 0.5, 0.5}, {0xD7, 0x37, 0.25, 0.25},
        {0xDF, 0x00, 0.00434, 0.00434},  // 47.25 dB down
    };
    // clang-format on
    int32_t full = 0;
    for (const row& r : rows) {
        adpcm_a_setup l, rt;
        place(l.f.host, 0x1000, 0, enc);
        place(rt.f.host, 0x1000, 0, enc);
        l.play(1, 0, 3, r.pan_level, r.total);
        rt.play(1, 0, 3, r.pan_level, r.total);
        int32_t pl = peak(l.f.run(3000, 0)), pr = peak(rt.f.run(3000, 1));
        if (!full) full = pl;
        EXPECT_NEAR(pl, full * r.left, full * r.left * 0.05 + 4) << std::hex << (int)r.pan_level;
        EXPECT_NEAR(pr, full * r.right, full * r.right * 0.05 + 4) << std::hex << (int)r.pan_level;
    }
    adpcm_a_setup s;
    place(s.f.host, 0x1000, 0, enc);
    s.play(2, 0, 3);
    s.f.run(300);
    s.f.reg(1, 0x00, 0x80 | 1 << 2);
    EXPECT_EQ(peak(s.f.run(2000)), 0);
    EXPECT_EQ(s.f.chip.read(2), 0);   // a key off is no end
}

struct adpcm_b_setup {
    chip_fixture f;
    void play(uint16_t start, uint16_t end, uint16_t delta_n, uint8_t control = 0x80,
              uint8_t pan = 0xC0, uint8_t level = 0xFF) {
        f.reg(0, 0x11, pan);
        f.reg(0, 0x12, (uint8_t)start);
        f.reg(0, 0x13, (uint8_t)(start >> 8));
        f.reg(0, 0x14, (uint8_t)end);
        f.reg(0, 0x15, (uint8_t)(end >> 8));
        f.reg(0, 0x19, (uint8_t)delta_n);
        f.reg(0, 0x1A, (uint8_t)(delta_n >> 8));
        f.reg(0, 0x1B, level);
        f.reg(0, 0x10, control);
    }
};

TEST(Ym2610AdpcmB, EncodedSampleDecodesBackStopsAtTheEndAndRaisesItsFlag) {
    const size_t n = 8192;   // 4 KB: units $30 .. $3F
    auto src = sine(n, 20000, 61.7);
    std::vector<uint8_t> enc(n / 2);
    adpcm_b_encode(src.data(), n, enc.data());
    adpcm_b_setup s;
    place(s.f.host, 0x10000, 0x3000, enc);
    s.play(0x30, 0x3F, 0x10000 - 1);   // just under one nibble per output
    auto v = s.f.run(n + 200);
    // delta-N $FFFF decodes nibble i during output i + 1 (i / 65535 ahead); at level 255 the
    // output is sample x 255 / 512
    std::vector<double> got(n);
    for (size_t i = 0; i < n; i++) got[i] = v[i + 1] * 512.0 / 255.0;
    EXPECT_LT(rms_error(got, src, n - 2), 20000 * 0.03);
    EXPECT_EQ(s.f.chip.read(2), 0x80);
    EXPECT_EQ(peak(v, n + 10), 0);
    s.f.reg(0, 0x1C, 0x80);
    EXPECT_EQ(s.f.chip.read(2), 0);
}

TEST(Ym2610AdpcmB, DeltaNSetsTheRateRepeatLoopsAndLevelPanScale) {
    auto src = sine(1024, 20000, 64);
    std::vector<uint8_t> enc(512);
    adpcm_b_encode(src.data(), 1024, enc.data());
    // a 512-byte sample holds 1024 nibbles: its duration in outputs is 1024 x 65536 / delta-N
    for (uint16_t delta_n : {0x4000, 0x8000, 0xC000}) {
        adpcm_b_setup s;
        place(s.f.host, 0x1000, 0x100, enc);
        s.play(1, 2, delta_n);
        auto v = s.f.run(5000);
        size_t last = 0;
        for (size_t i = 0; i < v.size(); i++)
            if (v[i] != 0) last = i;
        double want = 1024.0 * 65536 / delta_n;
        EXPECT_NEAR((double)last, want, 3) << delta_n;
        // the tone's pitch follows the rate: 64 nibbles per cycle
        std::vector<int32_t> part(v.begin() + 100, v.begin() + (long)want - 20);
        double pitch = output_rate * delta_n / 65536.0 / 64.0;
        EXPECT_NEAR(measured_frequency(part), pitch, pitch * 0.01) << delta_n;
    }
    {
        adpcm_b_setup s;
        place(s.f.host, 0x1000, 0x100, enc);
        s.play(1, 2, 0x8000, 0x90);   // start + repeat
        auto v = s.f.run(8000);
        EXPECT_GT(peak(v, 7000), 9000);      // still playing after three passes
        EXPECT_EQ(s.f.chip.read(2), 0x80);   // each pass over the end raises the flag
        s.f.reg(0, 0x10, 0x01);              // reset stops it
        EXPECT_EQ(peak(s.f.run(100)), 0);
    }
    {
        // a second start in the middle plays the sample from its start again
        adpcm_b_setup s, once;
        place(s.f.host, 0x1000, 0x100, enc);
        place(once.f.host, 0x1000, 0x100, enc);
        s.play(1, 2, 0x8000);
        s.f.run(700);
        s.f.reg(0, 0x10, 0x80);
        once.play(1, 2, 0x8000);
        EXPECT_EQ(s.f.run(2100), once.f.run(2100));
    }
    struct row {
        uint8_t pan, level;
        double left, right;
    } rows[] = {
        {0xC0, 0xFF, 1, 1}, {0x80, 0xFF, 1, 0}, {0x40, 0xFF, 0, 1}, {0xC0, 0x80, 0.502, 0.502}};
    int32_t full = 0;
    for (const row& r : rows) {
        adpcm_b_setup l, rt;
        place(l.f.host, 0x1000, 0x100, enc);
        place(rt.f.host, 0x1000, 0x100, enc);
        l.play(1, 2, 0x8000, 0x80, r.pan, r.level);
        rt.play(1, 2, 0x8000, 0x80, r.pan, r.level);
        int32_t pl = peak(l.f.run(1500, 0)), pr = peak(rt.f.run(1500, 1));
        if (!full) full = pl;
        EXPECT_NEAR(pl, full * r.left, full * 0.01 + 2) << std::hex << (int)r.pan;
        EXPECT_NEAR(pr, full * r.right, full * 0.01 + 2) << std::hex << (int)r.pan;
    }
}

TEST(Ym2610Status, PortsReadStatusSsgRegistersAndFlags) {
    chip_fixture f;
    f.reg(0, 0x03, 0x0A);
    f.chip.write(0, 0x03);
    EXPECT_EQ(f.chip.read(1), 0x0A);   // SSG register read back
    EXPECT_EQ(f.chip.read(0), 0x00);   // never busy, no timer flags (the host runs timers)
    f.reg(0, 0x24, 0xFF);
    f.reg(0, 0x27, 0x05);
    EXPECT_EQ(f.chip.read(0) & 0x80, 0);
    EXPECT_EQ(f.chip.read(3), 0);
}

}   // namespace

namespace {

// Any register traffic at all: the outputs stay in range and the ROM is read only where it is.
TEST(Ym2610Status, RandomRegisterTrafficStaysInRange) {
    chip_fixture f;
    f.host.rom.assign(0x300, 0x5A);
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (int round = 0; round < 4000; round++) {
        for (int w = 0; w < 8; w++) f.chip.write(next() & 3, (uint8_t)next());
        ym2610::output_data o[16];
        f.chip.generate(o, 16);
        for (const auto& x : o) {
            ASSERT_GE(x.data[0], -32768);
            ASSERT_LE(x.data[0], 32767);
            ASSERT_GE(x.data[1], -32768);
            ASSERT_LE(x.data[1], 32767);
            ASSERT_GE(x.data[2], 0);       // the SSG never goes below 0
            ASSERT_LE(x.data[2], 32764);   // three channels at the top level
        }
        ASSERT_EQ(f.chip.read(2) & 0x40, 0);
    }
}

}   // namespace
