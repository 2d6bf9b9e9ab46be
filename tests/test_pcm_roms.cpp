// The project's sample ROMs: every sound the layout lists plays from the built files through
// the chip, lasts as long as its unit and rate say, and stops with its end flag.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sound/ym.h"
#include "tests/sample_layout.h"
#include "tests/test_support.h"
#include "tests/ym2610_fixture.h"

namespace {

// Plays each sound in the sample layout from the built ROM files through the emulated chip, with
// the register sequence of its unit, 'A' or the other one. The expected length follows from the
// address range and the playback rate; the generated output is then checked for loudness, for
// silence after that length and for the end flag.
TEST(PcmRoms, EverySamplePlaysForItsLengthAndEnds) {
    std::vector<std::vector<uint8_t>> roms;
    for (const char* f : {"swc12-pcm1.bin", "swc12-pcm2.bin", "swc12-pcm3.bin"}) {
        std::ifstream in(rom_dir() + "/" + f, std::ios::binary);
        ASSERT_TRUE(in) << f;
        roms.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<const uint8_t*> p;
    std::vector<uint64_t> sizes;
    // The chip is given pointers into roms, which owns the bytes and lives until the test ends.
    for (auto& r : roms) p.push_back(r.data()), sizes.push_back(r.size());
    ym_create(p.data(), sizes.data(), 3);

    auto layout = sample_layout();
    // A nearly empty layout would let the loop below pass without testing much.
    ASSERT_GE(layout.size(), 8u);
    for (auto& s : layout) {
        const std::string& name = s.name;
        // Starts each sound from a clean chip, since the status must later equal this sound's flag
        // alone.
        ym_reset();
        // Each bank has an address port and a data port, so the register number has to go first:
        // ports 0 and 1 for bank 0, 2 and 3 for bank 1.
        auto w = [](unsigned bank, uint8_t r, unsigned v) {
            ym_write(bank * 2, r);
            ym_write(bank * 2 + 1, (uint8_t)v);
        };
        uint8_t flag;
        double outputs_per_nibble;
        if (s.unit == 'A') {
            w(1, 0x01, 0x3F);
            w(1, 0x08, 0xDF);
            w(1, 0x10, s.start & 0xFF), w(1, 0x18, s.start >> 8);
            w(1, 0x20, s.end & 0xFF), w(1, 0x28, s.end >> 8);
            // The start comes last, once levels and addresses are in place.
            w(1, 0x00, 0x01);
            flag = 0x01;
            outputs_per_nibble = 3;
        } else {
            w(0, 0x11, 0xC0);
            w(0, 0x12, s.start & 0xFF), w(0, 0x13, s.start >> 8);
            w(0, 0x14, s.end & 0xFF), w(0, 0x15, s.end >> 8);
            w(0, 0x19, s.delta_n & 0xFF), w(0, 0x1A, s.delta_n >> 8);
            w(0, 0x1B, 0xFF);
            w(0, 0x10, 0x80);
            flag = 0x80;
            // delta_n is a step out of 65536 per output, so 0x8000 takes two outputs per nibble.
            outputs_per_nibble = 65536.0 / s.delta_n;
        }
        // Addresses count 256-byte blocks, end included, and a block is 512 nibbles: four blocks
        // on unit 'A' last 4 * 512 * 3 = 6144 outputs. The 2000 extra outputs below show that the
        // sound stops.
        double length = (s.end - s.start + 1) * 512 * outputs_per_nibble;
        std::vector<stereo_frame> out((size_t)length + 2000);
        ym_generate(out.data(), out.size());
        size_t last = 0;
        int loudest = 0;
        std::vector<int32_t> left(out.size());
        for (size_t i = 0; i < out.size(); i++) {
            left[i] = out[i].left;
            if (std::abs(out[i].left) > 40) last = i;
            loudest = std::max(loudest, std::abs((int)out[i].left));
        }
        EXPECT_GT(loudest, 3000) << name;
        EXPECT_LT((double)last, length + 4) << name;
        EXPECT_EQ(ym_read(2), flag) << name;
        if (name == "coin") {
            // its second tone, 1319 Hz, from 0.1 s on
            std::vector<int32_t> tail(left.begin() + 5600, left.begin() + 16000);
            EXPECT_NEAR(measured_frequency(tail), 1319.0, 5.0);
        }
    }
}

}   // namespace
