// The ROM set's Z80 sound programs, run through the sound processor: the replies to the
// 68000's commands, the timer interrupt, bank switching, and the chip traffic they make.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/cpu_state.h"
#include "sound/sound.h"
#include "sound/sound_processor.h"
#include "sound/sound_state.h"
#include "tests/sample_layout.h"
#include "tests/test_support.h"

namespace {

constexpr int64_t cycles_per_frame = 202752;
constexpr int64_t boot_cycles = 3 * 20000;    // the driver's start-up, with room to spare
constexpr int64_t answer_cycles = 3 * 5000;   // NMI, handler and reply

class SoundDriver : public ::testing::Test {
protected:
    std::vector<uint8_t> system = load_rom("syssnd.bin");
    std::vector<uint8_t> game = load_rom("swc12-snd.bin");

    void SetUp() override {
        ASSERT_EQ(system.size(), 0x20000u);
        ASSERT_EQ(game.size(), 0x20000u);
        cpu.cycles = 0;
        use_system_sound_rom = 1;
        sound_init(game.data(), game.size(), system.data(), system.size(), nullptr, nullptr, 0);
        audio_trace = 0;
        cpu.cycles += boot_cycles;
    }
    // The 68000's side: write the command, give the Z80 time, read the reply.
    uint8_t send(uint8_t command) {
        sound_write_command(command);
        cpu.cycles += answer_cycles;
        return sound_read_reply();
    }
    void frames(int n) {
        cpu.cycles += n * cycles_per_frame;
        sound_run();
    }
    struct exchange {
        uint8_t command;
        uint8_t reply;
        const char* what;
    };
    void expect_replies(std::initializer_list<exchange> table) {
        for (auto& e : table)
            EXPECT_EQ(send(e.command), e.reply)
                << "command " << std::hex << int(e.command) << ": " << e.what;
    }
};

}   // namespace

TEST_F(SoundDriver, SystemThenGameAnswer) {
    expect_replies({
        {0x01, 0x53, "the system's driver"},
        {0x02, 0x11, "version"},
        {0x05, 0x02, "the command before"},
        {0x10, 0x80, "16 KB window, bank 0: ROM $10000"},
        {0x11, 0x88, "bank 1: ROM $14000"},
        {0x13, 0x98, "bank 3: ROM $1C000"},
        {0x18, 0x80, "2 KB window by IN r,(C), bank 0"},
        {0x1D, 0x85, "bank 5: ROM $12800"},
        {0x20, 0xA0, "tune 0 queued"},
        {0x21, 0xFF, "the system has one tune"},
        {0x06, 0xFF, "unknown"},
    });
    EXPECT_EQ(z80_bank[3], 0x8000u) << "the music bank is back after the checks";
    EXPECT_EQ(z80_bank[0], 0xF000u);

    sound_write_command(0x7F);    // left pending across the switch
    sound_select_system_rom(0);   // the Z80 restarts on the game's program
    EXPECT_EQ(sound_reply, 0xFF) << "latches kept";
    cpu.cycles += boot_cycles;
    expect_replies({
        {0x01, 0x47, "the game's driver"},
        {0x22, 0xA2, "tune 2 of 3"},
        {0x23, 0xFF, "no tune 3"},
        {0x05, 0x23, "the command before"},
    });
}

TEST_F(SoundDriver, TimerTicksAboutSixtyASecond) {
    uint8_t t0 = send(0x03);
    frames(59);   // 59 frames at 59.19 per second: one second, near enough
    uint8_t t1 = send(0x03);
    int ticks = uint8_t(t1 - t0);
    EXPECT_GE(ticks, 58);
    EXPECT_LE(ticks, 61);
    EXPECT_EQ(ym_mirror.regs[0][0x26], 198) << "timer B value";
    EXPECT_EQ(ym_mirror.last_mode & 0x0A, 0x0A) << "timer B runs with its flag";
}

// The sounds reach the chip: FM notes on channels 1 and 4, the SSG sweep and noise, and both
// ADPCM units, with the driver's status following them.
TEST_F(SoundDriver, SoundsReachTheChip) {
    sound_select_system_rom(0);
    cpu.cycles += boot_cycles;
    expect_replies({
        {0x20, 0xA0, "tune 0"},
        {0x30, 0xB0, "sweep"},
        {0x31, 0xB1, "noise"},
        {0x40, 0xC0, "ADPCM-A sample 0"},
        {0x60, 0xE0, "ADPCM-B sample 0"},
    });
    frames(2);
    const auto& r0 = ym_mirror.regs[0];
    const auto& r1 = ym_mirror.regs[1];
    EXPECT_EQ(send(0x04), 0x1F) << "tune, sweep, noise, ADPCM-A, ADPCM-B";
    EXPECT_EQ(r0[0xA5] >> 3, 4) << "lead E4: block 4";
    EXPECT_EQ((r0[0xA5] & 7) << 8 | r0[0xA1], 778) << "E4's F-number";
    EXPECT_EQ(r1[0xA5] >> 3, 2) << "bass E2 on channel 4: block 2";
    EXPECT_EQ(r1[0xB1], 0x34) << "voice loaded in bank 1";
    EXPECT_EQ(r0[0x07] & 0x14, 0) << "tone C and noise B on";
    EXPECT_EQ(r0[0x0A], 0x0F) << "sweep level";
    EXPECT_GT(r0[0x04] | r0[0x05] << 8, 0x40) << "the sweep's period grows";
    EXPECT_EQ(r0[0x06], 0x08) << "noise period";
    EXPECT_EQ(r1[0x08], 0xDF) << "ADPCM-A channel 0 level and pan";
    EXPECT_EQ(r1[0x00], 0x01) << "ADPCM-A key on";
    EXPECT_EQ(r0[0x10], 0x80) << "ADPCM-B started";

    frames(60);   // the effects end, the tune plays on
    EXPECT_EQ(send(0x04) & 0x07, 0x01);
    EXPECT_EQ(r0[0x0A], 0) << "sweep over";
    EXPECT_EQ(r0[0x09], 0) << "noise faded";
    EXPECT_EQ(r0[0x07] & 0x14, 0x14);
    frames(200);
    EXPECT_EQ(send(0x04) & 0x01, 0) << "tune ended";
    EXPECT_EQ(send(0x0F), 0x8F);
    frames(1);
    EXPECT_EQ(send(0x04), 0) << "all stopped";
    EXPECT_EQ(r1[0x00], 0xBF) << "ADPCM-A dumped";
}

// Every sample command plays the sample where the sample ROMs hold it.
TEST_F(SoundDriver, SampleCommandsFollowTheSampleRoms) {
    auto layout = sample_layout();
    ASSERT_FALSE(layout.empty());
    sound_select_system_rom(0);
    cpu.cycles += boot_cycles;
    const auto& r0 = ym_mirror.regs[0];
    const auto& r1 = ym_mirror.regs[1];
    int a = 0, b = 0;
    for (auto& s : layout) {
        if (s.unit == 'A') {
            int ch = a % 6;
            ASSERT_EQ(send(uint8_t(0x40 + a)), 0xC0 + a) << s.name;
            frames(1);
            EXPECT_EQ(r1[0x10 + ch] | r1[0x18 + ch] << 8, int(s.start)) << s.name;
            EXPECT_EQ(r1[0x20 + ch] | r1[0x28 + ch] << 8, int(s.end)) << s.name;
            EXPECT_EQ(r1[0x00], 1 << ch) << s.name << " keyed on channel " << ch;
            a++;
        } else {
            ASSERT_EQ(send(uint8_t(0x60 + b)), 0xE0 + b) << s.name;
            frames(1);
            EXPECT_EQ(r0[0x12] | r0[0x13] << 8, int(s.start)) << s.name;
            EXPECT_EQ(r0[0x14] | r0[0x15] << 8, int(s.end)) << s.name;
            EXPECT_EQ(r0[0x19] | r0[0x1A] << 8, int(s.delta_n)) << s.name;
            EXPECT_EQ(r0[0x10], 0x80) << s.name;
            b++;
        }
    }
    EXPECT_EQ(send(uint8_t(0x40 + a)), 0xFF) << "past the last ADPCM-A sample";
    EXPECT_EQ(send(uint8_t(0x60 + b)), 0xFF) << "past the last ADPCM-B sample";
}
