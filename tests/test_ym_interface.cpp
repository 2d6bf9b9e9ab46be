// The chip's host object, the thin chip functions, the stereo mix and the sample ring.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/cpu_state.h"
#include "sound/sound_processor.h"
#include "sound/sound_state.h"
#include "sound/ym.h"
#include "tests/ym2610_fixture.h"

namespace {

using writes = std::vector<std::pair<unsigned, uint8_t>>;   // (port, value)

// Order matters: each data write goes to the register selected by the port write before it.
void apply(const writes& w) {
    for (auto [port, value] : w) ym_write(port, value);
}

// One register write takes two port writes, number first and value second. Bank 0 uses ports 0 and
// 1, bank 1 uses ports 2 and 3.
void reg(writes& w, unsigned bank, uint8_t r, uint8_t v) {
    w.push_back({bank * 2, r});
    w.push_back({bank * 2 + 1, v});
}

// Four FM channels of four in-phase carriers at full level (+-16,336 each) and three SSG
// channels at full level on a slow tone: the sums go past both ends of 16 bits.
writes loud_setup() {
    writes w;
    for (int ch : {1, 2, 4, 5}) {
        // Channels are numbered across both banks, three to a bank: channel 5 becomes bank 1, c =
        // 2.
        unsigned bank = ch / 3, c = ch % 3;
        for (int n = 0; n < 4; n++) {
            // The four operators of a channel lie 4 registers apart: for c = 2 and n = 2 the
            // offset is 10, so register $30 becomes $3A.
            uint8_t o = (uint8_t)(c + 4 * n);
            reg(w, bank, 0x30 + o, 1);
            reg(w, bank, 0x40 + o, 0);
            reg(w, bank, 0x50 + o, 0x1F);
            reg(w, bank, 0x80 + o, 0x0F);
        }
        // Algorithm 7 makes all four operators carriers, so their outputs add up.
        reg(w, bank, 0xB0 + c, 7);
        reg(w, bank, 0xB4 + c, 0xC0);
        // The block and high frequency bits must precede the low byte, because the chip latches
        // them and applies the pair when $A0 is written.
        reg(w, bank, 0xA4 + c, 4 << 3 | 2);
        reg(w, bank, 0xA0 + c, 0x6A);
        // Key-on goes through bank 0 for both banks. The high nibble starts all four operators;
        // channel 5 gives $F0 | 1 << 2 | 2 = $F6. It comes last so that the notes start with their
        // settings in place.
        reg(w, 0, 0x28, (uint8_t)(0xF0 | bank << 2 | c));
    }
    for (int c = 0; c < 3; c++) {
        reg(w, 0, (uint8_t)(2 * c), 0xFF);
        reg(w, 0, (uint8_t)(2 * c + 1), 0x0F);
        reg(w, 0, (uint8_t)(8 + c), 15);
    }
    // The enable bits are active low: $38 leaves the three tones on and the three noise inputs
    // off.
    reg(w, 0, 0x07, 0x38);
    return w;
}

// The chip is given pointers into the caller's vectors, so roms must stay alive and keep its size
// while the chip may read samples. An empty list creates a chip without sample ROM.
void make_chip(std::vector<std::vector<uint8_t>>& roms) {
    std::vector<const uint8_t*> p;
    std::vector<uint64_t> s;
    for (auto& r : roms) p.push_back(r.data()), s.push_back(r.size());
    ym_create(p.data(), s.data(), (int)roms.size());
}

// Ring and time must go back together: the frames due are z80_time / 72 less the ring's
// sample_clock, so clearing just the ring would make the next fill produce the whole past again.
void clear_ring() {
    sound_ring = sample_ring{};
    z80_time = 0;
}

// Every test starts from an empty ring with no trace line printed yet, and leaves no sample
// ROM behind that the chip could read after the test's buffers are gone.
struct YmInterface : ::testing::Test {
    void SetUp() override {
        clear_ring();
        audio_trace = 0;
        last_trace_frame = -1;
    }
    void TearDown() override {
        if (ym_instance) ym_create(nullptr, nullptr, 0);
        clear_ring();
        audio_trace = 0;
        last_trace_frame = -1;
    }
};

TEST_F(YmInterface, SampleRomsLieEndToEndForBothAdpcmUnits) {
    const size_t mb4 = 0x400000;
    std::vector<std::vector<uint8_t>> roms(2, std::vector<uint8_t>(mb4));
    // Marking the first and last byte of each ROM shows that the seam at $400000 has neither gap
    // nor overlap.
    roms[0][0] = 0x11, roms[0][mb4 - 1] = 0x22, roms[1][0] = 0x33, roms[1][mb4 - 1] = 0x44;
    make_chip(roms);
    varnex_ym& ym = *ym_instance;
    // clang-format off
    struct row { access_class type; uint32_t address; uint8_t want; } rows[] = {
        {ACCESS_ADPCM_A, 0, 0x11},         {ACCESS_ADPCM_A, 0x3FFFFF, 0x22},
        {ACCESS_ADPCM_B, 0x400000, 0x33},  {ACCESS_ADPCM_B, 0x7FFFFF, 0x44},
        {ACCESS_ADPCM_A, 0x800000, 0},     {ACCESS_ADPCM_B, 0xFFFFFFFF, 0},
        {ACCESS_IO, 0, 0},                 {ACCESS_PCM, 0x400000, 0},
    };
    // clang-format on
    for (const row& r : rows)
        EXPECT_EQ(ym.ymfm_external_read(r.type, r.address), r.want)
            << r.type << " " << std::hex << r.address;

    // ten ROMs given: the first eight are kept
    std::vector<std::vector<uint8_t>> ten;
    // Each ROM is filled with its own number, so address 7 * 16 must read 8, while 8 * 16, where
    // the ninth would begin, reads 0.
    for (int i = 0; i < 10; i++) ten.push_back(std::vector<uint8_t>(16, (uint8_t)(i + 1)));
    make_chip(ten);
    EXPECT_EQ(ym.region_count, 8);
    EXPECT_EQ(ym.ymfm_external_read(ACCESS_ADPCM_A, 7 * 16), 8);
    EXPECT_EQ(ym.ymfm_external_read(ACCESS_ADPCM_A, 8 * 16), 0);
}

TEST_F(YmInterface, TheChipPlaysFromTheSecondRegion) {
    std::vector<std::vector<uint8_t>> roms = {std::vector<uint8_t>(0x300),
                                              std::vector<uint8_t>(0x200)};
    // $400 samples at four bits each encode to $200 bytes, exactly the size of the second ROM.
    std::vector<int16_t> ramp(0x400);
    for (size_t i = 0; i < ramp.size(); i++) ramp[i] = (int16_t)(i % 64 < 32 ? 1500 : -1500);
    adpcm_a_encode(ramp.data(), ramp.size(), roms[1].data());
    make_chip(roms);
    writes w;
    reg(w, 1, 0x01, 0x3F);
    reg(w, 1, 0x08, 0xDF);
    reg(w, 1, 0x10, 0x03);   // unit 3 = byte $300, the second region's start
    // The end unit is inclusive: units 3 and 4 cover bytes $300 to $4FF.
    reg(w, 1, 0x20, 0x04);
    reg(w, 1, 0x00, 0x01);
    apply(w);
    // The ADPCM-A unit plays one sample per three output frames, so 1,024 samples need 3,072
    // frames and 3,300 are enough to reach the end.
    std::vector<stereo_frame> out(3300);
    ym_generate(out.data(), out.size());
    int peak_left = 0;
    for (auto& f : out) peak_left = std::max(peak_left, std::abs((int)f.left));
    EXPECT_GT(peak_left, 4000);
    EXPECT_EQ(ym_read(2), 0x01);   // ran to its end
}

TEST_F(YmInterface, GenerateMixesSsgIntoBothSidesAndClamps) {
    std::vector<std::vector<uint8_t>> roms;
    make_chip(roms);
    writes w = loud_setup();
    apply(w);
    // A second chip gets the same writes in the same order and delivers its outputs unmixed, so
    // the mix can be worked out here independently.
    chip_fixture ref;
    for (auto [port, value] : w) ref.chip.write(port, value);

    const size_t n = 4000;
    std::vector<stereo_frame> out(n);
    ym_generate(out.data(), n);
    int lo = 0, hi = 0;
    for (size_t i = 0; i < n; i++) {
        ym2610::output_data o;
        ref.chip.generate(&o, 1);
        // Output 2 is the SSG and is added to both sides; the clamp comes after the addition.
        int32_t l = std::clamp(o.data[0] + o.data[2], -32768, 32767);
        int32_t r = std::clamp(o.data[1] + o.data[2], -32768, 32767);
        ASSERT_EQ(out[i].left, l) << i;
        ASSERT_EQ(out[i].right, r) << i;
        lo = std::min(lo, (int)out[i].left), hi = std::max(hi, (int)out[i].left);
    }
    // Reaching both limits proves that the clamp was really exercised.
    EXPECT_EQ(hi, 32767);
    EXPECT_EQ(lo, -32768);

    // without a chip everything is silent and reads 0
    varnex_ym* keep = std::exchange(ym_instance, nullptr);
    // Starts non-zero so that the zeros below must have been written by ym_generate.
    stereo_frame f{1, 1};
    ym_generate(&f, 1);
    EXPECT_EQ(f.left, 0);
    EXPECT_EQ(f.right, 0);
    ym_write(1, 0xFF);
    ym_reset();
    EXPECT_EQ(ym_read(2), 0);
    // The chip must be put back, since TearDown replaces the instance only when the pointer is
    // set.
    ym_instance = keep;
}

// The frames in the ring are the chip's output, in order, however the time advances.
TEST_F(YmInterface, RingFramesMatchOneContinuousRun) {
    std::vector<std::vector<uint8_t>> roms;
    make_chip(roms);
    writes w = loud_setup();
    apply(w);
    std::vector<stereo_frame> ref(40000);
    ym_generate(ref.data(), ref.size());

    // Reset and replay bring the chip back to the state from which the reference run began.
    ym_reset();
    apply(w);
    clear_ring();
    std::vector<stereo_frame> got;
    std::vector<stereo_frame> buf(4096);
    // 71 cycles make no frame and one more completes the first, so the remainder of a division by
    // 72 must not be lost between calls.
    const int64_t steps[] = {71, 1, 5000, 72 * 939 + 48, 13, 72 * 3000, 700, 72 * 1200};
    size_t k = 0;
    while (sound_ring.sample_clock < 30000) {
        z80_time += steps[k % 8];
        // Three kinds of call against eight steps share no common factor, so over 24 rounds each
        // step meets each kind.
        if (k % 3 == 0) {
            // a take of 0 moves nothing but still fills
            EXPECT_EQ(sound_take_samples(buf.data(), 0), 0u);
            EXPECT_EQ(sound_ring.sample_clock, z80_time / 72);
        } else if (k % 3 == 1) {
            sound_fill_ring();
        } else {
            // A take returns at most 4,096 frames, but the steps 72 * 3000, 700 and 72 * 1200 in a
            // row make about 4,210; the rest waits in the ring for a later take.
            size_t n = sound_take_samples(buf.data(), buf.size());
            got.insert(got.end(), buf.begin(), buf.begin() + (long)n);
        }
        k++;
    }
    size_t n;
    // Time stands still here, so no new frames are made and the loop ends once the ring is empty.
    while ((n = sound_take_samples(buf.data(), buf.size())) > 0)
        got.insert(got.end(), buf.begin(), buf.begin() + (long)n);
    // The total matches the elapsed time, so no frame was lost or made twice.
    ASSERT_EQ(got.size(), (size_t)(z80_time / 72));
    ASSERT_LE(got.size(), ref.size());
    for (size_t i = 0; i < got.size(); i++) {
        ASSERT_EQ(got[i].left, ref[i].left) << i;
        ASSERT_EQ(got[i].right, ref[i].right) << i;
    }
}

TEST_F(YmInterface, RingKeepsTheNewest16384WhenNothingIsTaken) {
    std::vector<std::vector<uint8_t>> roms;
    make_chip(roms);
    writes w = loud_setup();
    apply(w);
    std::vector<stereo_frame> ref(20000);
    ym_generate(ref.data(), ref.size());

    ym_reset();
    apply(w);
    clear_ring();
    for (int64_t t = 0; t <= 20000; t += 1000) {   // filled in pieces, never taken
        z80_time = t * 72;
        sound_fill_ring();
    }
    EXPECT_EQ(sound_ring.ring_count, 16384u);
    std::vector<stereo_frame> out(20000);
    ASSERT_EQ(sound_take_samples(out.data(), out.size()), 16384u);
    for (size_t i = 0; i < 16384; i++) {
        // The oldest frames are dropped on overflow, so the first one kept is number 20000 - 16384
        // = 3616.
        ASSERT_EQ(out[i].left, ref[20000 - 16384 + i].left) << i;
        ASSERT_EQ(out[i].right, ref[20000 - 16384 + i].right) << i;
    }
    EXPECT_EQ(sound_take_samples(out.data(), out.size()), 0u);

    // time that passed before a reset makes no frames: the clock is moved to the present
    z80_time += 72 * 5000;
    sound_ring.sample_clock = z80_time / 72;
    EXPECT_EQ(sound_take_samples(out.data(), out.size()), 0u);
    z80_time += 72 * 10;
    EXPECT_EQ(sound_take_samples(out.data(), out.size()), 10u);
}

TEST_F(YmInterface, TraceLineEverySixtyFrames) {
    std::vector<std::vector<uint8_t>> roms;
    make_chip(roms);
    // The fixture does not restore these globals, so they are saved here and put back before the
    // first ASSERT, which could leave the test early.
    const int keep_bios = use_system_sound_rom;
    uint32_t keep_banks[4];
    std::copy(z80_bank, z80_bank + 4, keep_banks);
    const uint8_t keep_cmd = sound_cmd, keep_reply = sound_reply;
    const uint16_t keep_pc = z80.pc;
    audio_trace = 1;
    use_system_sound_rom = 1;
    const uint32_t banks[4] = {0xF000, 0xE000, 0x1C000, 0x18000};
    for (int i = 0; i < 4; i++) z80_bank[i] = banks[i];
    sound_cmd = 0x12;
    sound_reply = 0x34;
    z80.pc = 0x0ABC;
    // As large as the ring, so each call can empty it even after the jump from frame 1 to frame
    // 59.
    std::vector<stereo_frame> out(sample_ring_frames);
    testing::internal::CaptureStderr();
    // Lines are due at frames 0, 60 and 120; the repeated 0 and 60 must not print a second time.
    for (int64_t frame : {0, 0, 1, 59, 60, 60, 61, 119, 120}) {
        cpu.cycles = frame * 202752;
        // The Z80 runs at a third of the CPU clock, so a video frame makes 202752 / 3 / 72 = 938
        // 2/3 sample frames.
        z80_time = cpu.cycles / 3;
        sound_take_samples(out.data(), out.size());
    }
    std::string err = testing::internal::GetCapturedStderr();
    audio_trace = 0;
    cpu.cycles = 0;
    use_system_sound_rom = keep_bios;
    std::copy(keep_banks, keep_banks + 4, z80_bank);
    sound_cmd = keep_cmd, sound_reply = keep_reply;
    z80.pc = keep_pc;
    std::vector<std::string> lines;
    for (size_t p = 0, q; (q = err.find('\n', p)) != std::string::npos; p = q + 1)
        lines.push_back(err.substr(p, q - p));
    ASSERT_EQ(lines.size(), 3u) << err;
    // the ring is emptied at every call: at frame 60 it holds what was made since frame 59
    const int64_t made60 = 60 * 202752 / 3 / 72;
    // Frame 59 ends at 55,381 and frame 60 at 56,320, so the line shows ring=939: it is printed
    // after the fill but before the frames are taken.
    const int64_t taken_before = 59 * 202752 / 3 / 72;
    EXPECT_EQ(lines[0], "[audio] f=0 pc=0ABC bios=1 banks=0F000/0E000/1C000/18000 cmd=12 rpy=34 "
                        "ring=0 n=0");
    EXPECT_EQ(lines[1], "[audio] f=60 pc=0ABC bios=1 banks=0F000/0E000/1C000/18000 cmd=12 rpy=34 "
                        "ring=" +
                            std::to_string(made60 - taken_before) + " n=" + std::to_string(made60));
    EXPECT_EQ(lines[2].substr(0, 14), "[audio] f=120 ");
}

}   // namespace
