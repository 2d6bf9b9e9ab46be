// Our YM2610 against the reference renderings: every register stream of the reference folder
// replayed and measured (level, aligned SNR, pitch), and the replay's own parsing and measures.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/ym_reference/ym_reference_runner.h"

namespace {

TEST(YmReference, EveryStreamSoundsLikeItsReference) {
    std::string dir = HALVORN_YM_REFERENCE_DIR;
    struct stat st;
    // A machine without the reference folder skips the test, so only a folder that exists can make
    // it fail.
    if (stat(dir.c_str(), &st) != 0)
        GTEST_SKIP() << "no YM2610 reference streams at " << dir
                     << " (set HALVORN_YM_REFERENCE_DIR to the folder)";
    char* text = nullptr;
    size_t size = 0;
    // The stream grows a heap buffer, and text and size are only dependable once it is flushed or
    // closed. That is why fclose comes before the copy into report, and why free follows the copy.
    FILE* log = open_memstream(&text, &size);
    std::vector<ym_case_result> results;
    bool read = ym_run_reference(dir, HALVORN_ROM_DIR, "", "", log, results);
    fclose(log);
    std::string report(text, size);
    free(text);
    ASSERT_TRUE(read) << report;
    // With no results the loop below would check nothing and the test would pass.
    EXPECT_FALSE(results.empty()) << report;
    // the built sample ROMs are the ones the references were made with (their SHA-256 digests)
    EXPECT_EQ(report.find("warning:"), std::string::npos) << report;
    for (const ym_case_result& r : results)
        EXPECT_TRUE(r.passed) << r.name << ": level " << r.figures.level_db << " dB, SNR "
                              << r.figures.snr_db << " dB";
    std::printf("%s", report.c_str());
}

TEST(YmReference, StreamsParseAndBadLinesAreNamed) {
    ym_stream s;
    std::string error;
    // Clocks are decimal, registers and values hex: the second event is clock 144, port 1,
    // register $00, value $3F. END 288 is two periods of 144 clocks.
    ASSERT_TRUE(ym_parse_stream("# case: x\n# pitch: 10 20\n# chaotic: yes\n0 0 28 F1\n"
                                "144 1 00 3F\nEND 288\n",
                                s, &error))
        << error;
    EXPECT_EQ(s.name, "x");
    EXPECT_EQ(s.pitch_from, 10);
    EXPECT_EQ(s.pitch_to, 20);
    EXPECT_TRUE(s.chaotic);
    // Stops here on a wrong count, since writes[1] is indexed next.
    ASSERT_EQ(s.writes.size(), 2u);
    EXPECT_EQ(s.writes[1].clock, 144);
    EXPECT_EQ(s.writes[1].bank, 1);
    EXPECT_EQ(s.writes[1].reg, 0x00);
    EXPECT_EQ(s.writes[1].value, 0x3F);
    EXPECT_EQ(s.end_clock, 288);

    struct row {
        const char* text;
        const char* error;
    } rows[] = {
        {"0 0 28 F1\n", "line 1: no END line"},
        {"10 0 28 F1\n5 0 28 01\nEND 144\n", "line 2: the clock goes back"},
        {"0 2 28 F1\nEND 144\n", "line 1: not CLOCK PORT REG VALUE: \"0 2 28 F1\""},
        {"0 0 2 F1\nEND 144\n", "line 1: not CLOCK PORT REG VALUE: \"0 0 2 F1\""},
        {"0 0 ZZ F1\nEND 144\n", "line 1: REG and VALUE are two hex digits: \"0 0 ZZ F1\""},
        {"END 100\n", "line 1: END wants a clock count that is a multiple of 144"},
        {"END 144\n0 0 28 F1\n", "line 2: an event after END"},
    };
    for (const row& r : rows) {
        ym_stream bad;
        EXPECT_FALSE(ym_parse_stream(r.text, bad, &error)) << r.text;
        EXPECT_EQ(error, r.error);
    }
}

// The measures on outputs whose difference is known: a copy, one at half the level, one late.
TEST(YmReference, MeasuresFindLevelLagAndPitch) {
    ym_stream s;
    s.pitch_from = 0, s.pitch_to = 4000;
    const double rate = 8000000.0 / 144.0, hz = 440.0;
    // Interleaved stereo with the same wave on both sides. A late tone is shifted in phase, not
    // padded with silence: at late = 3, frame 3 holds the sine's zero.
    auto tone = [&](double gain, int late, double f) {
        ym_pcm p(2 * 4000);
        for (int i = 0; i < 4000; i++)
            p[2 * i] = p[2 * i + 1] =
                (int16_t)std::lround(gain * 8000 * std::sin(2 * M_PI * f * (i - late) / rate));
        return p;
    };
    ym_pcm ref = tone(1, 0, hz);
    ym_comparison same = ym_compare(ref, ref, s);
    EXPECT_EQ(same.level_db, 0.0);
    // A copy leaves no difference, so the ratio divides by zero noise.
    EXPECT_TRUE(std::isinf(same.snr_db));
    EXPECT_NEAR(same.pitch_cents, 0.0, 1e-9);
    EXPECT_TRUE(ym_case_passes(same, false));

    // 20 log10(0.5) is -6.02 dB. What is left after subtracting is also half the reference, hence
    // an SNR of 6.02 dB.
    ym_comparison half = ym_compare(tone(0.5, 0, hz), ref, s);
    EXPECT_NEAR(half.level_db, -6.02, 0.01);
    EXPECT_NEAR(half.snr_db, 6.02, 0.01);   // the gain is not fitted away
    EXPECT_FALSE(ym_case_passes(half, true));

    // Three frames of a 126-frame cycle, left unaligned, would hold the SNR near 16 dB; passing 40
    // shows the lag was taken out first.
    ym_comparison late = ym_compare(tone(1, 3, hz), ref, s);
    EXPECT_EQ(late.lag, 3);
    EXPECT_GT(late.snr_db, 40.0);

    // Ten cents turn 440 Hz into about 442.5 Hz, which drifts some 0.18 of a cycle over the 4000
    // frames, so no single lag can cancel it.
    ym_comparison sharp = ym_compare(tone(1, 0, hz * std::exp2(10 / 1200.0)), ref, s);
    EXPECT_NEAR(sharp.pitch_cents, 10.0, 0.5);
    EXPECT_LT(sharp.snr_db, 30.0);
    EXPECT_TRUE(ym_case_passes(sharp, true));   // chaotic cases need the level only
}

}   // namespace
