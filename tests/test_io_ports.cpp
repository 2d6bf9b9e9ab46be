// The system I/O ports: inputs, word forms, watchdog and sound latches, the system latches
// and the serial calendar clock with its time pulse.
#include <gtest/gtest.h>

#include <cstring>

#include "core/bus.h"
#include "core/cpu_state.h"
#include "machine/io_ports.h"
#include "machine/frame_loop.h"
#include "machine/input_state.h"
#include "platform/os/os.h"
#include "sound/sound_state.h"
#include "video/palette.h"
#include "video/video.h"
#include "video/video_state.h"

namespace {

os_time fixed_time;
int fixed_clock(os_time* out) {
    *out = fixed_time;
    return 0;
}

constexpr uint32_t status = 0x320001;
constexpr uint32_t rtc = 0x380051;
constexpr uint8_t rtc_data = 1, rtc_clk = 2, rtc_stb = 4;

class IoPorts : public ::testing::Test {
protected:
    void SetUp() override {
        machine_config c{};
        c.has_backup_ram = 1;
        bus_init(&c);
        cpu.cycles = 0;
        fixed_time = {2026, 12, 18, 5, 23, 45, 7};   // Friday 18 December 2026, 23:45:07
        rtc_set_time_source(fixed_clock);
        io_init(1);
    }
    void TearDown() override { rtc_set_time_source(nullptr); }

    static void press(size_t byte, uint8_t value) {
        input_state in{};
        reinterpret_cast<uint8_t*>(&in)[byte] = value;
        io_set_input(&in);
    }
    // Four command bits, first bit first, each on a rising clock edge; then a strobe.
    static void command(uint8_t cmd) {
        for (int i = 0; i < 4; i++) {
            uint8_t d = (cmd >> i) & 1;
            io_write8(rtc, d);
            io_write8(rtc, d | rtc_clk);
        }
        io_write8(rtc, 0);
        io_write8(rtc, rtc_stb);
        io_write8(rtc, 0);
    }
    static int data_out() { return io_read8(status) >> 7; }
    static int pulse() { return (io_read8(status) >> 6) & 1; }
    // Time read and register shift, then 48 bits, each read before its clock edge.
    static uint64_t read_calendar() {
        command(3);
        command(1);
        uint64_t v = 0;
        for (int i = 0; i < 48; i++) {
            v |= uint64_t(data_out()) << i;
            io_write8(rtc, 0);
            io_write8(rtc, rtc_clk);
        }
        io_write8(rtc, 0);
        return v;
    }
};

TEST_F(IoPorts, ReadsWithNothingPressed) {
    // clang-format off
    struct { uint32_t address; uint8_t expect; } cases[] = {
        {0x300000, 0xFF}, {0x300081, 0xBF}, {0x300001, 0xFF}, {0x31FF81, 0xBF},
        {0x340000, 0xFF}, {0x340001, 0xFF}, {0x380000, 0xFF}, {0x380001, 0xFF},
        {0x320001, 0x3F},   // both clock bits low at cycle 0
        {0x3A0000, 0xFF}, {0x3A0001, 0xFF}, {0x3E0000, 0xFF}, {0x360001, 0xFF},
    };
    // clang-format on
    for (auto& c : cases) EXPECT_EQ(io_read8(c.address), c.expect) << std::hex << c.address;
    io_init(0);
    EXPECT_EQ(io_read8(0x380000), 0x7F) << "system bit clear";
}

TEST_F(IoPorts, EachInputPressedReadsLow) {
    // clang-format off
    struct { size_t byte; uint8_t value; uint32_t address; uint8_t expect; } cases[] = {
        {0, 0x01, 0x300000, 0xFE}, {0, 0xF0, 0x31FFFE, 0x0F},   // player 1, a mirror
        {1, 0x81, 0x340000, 0x7E},                              // player 2
        {2, 1, 0x380000, 0xFE}, {4, 1, 0x380000, 0xFD},         // start, select
        {3, 1, 0x380000, 0xFB}, {5, 1, 0x380000, 0xF7},         // start2, select2
        {6, 1, status, 0x3E}, {7, 1, status, 0x3D}, {8, 1, status, 0x3B},   // coins, service
        {9, 1, 0x300081, 0x3F}, {9, 1, 0x3000FF, 0x3F}, {9, 1, 0x300001, 0xFF},   // test
        {9, 1, 0x30007F, 0xFF},
    };
    // clang-format on
    for (auto& c : cases) {
        press(c.byte, c.value);
        EXPECT_EQ(io_read8(c.address), c.expect)
            << "input " << c.byte << " at " << std::hex << c.address;
    }
}

TEST_F(IoPorts, WordFormsSplitIntoTwoBytes) {
    press(0, 0x05);
    EXPECT_EQ(mem_read16(0x300000), 0xFAFF);

    mem_write16(0x320000, 0xABCD);
    EXPECT_EQ(sound_cmd, 0xAB) << "the high byte is the command, the low byte is dropped";
    sound_reply = 0x5A;
    EXPECT_EQ(mem_read16(0x320000) >> 8, 0x5A);

    watchdog_deadline = 0;
    cpu.cycles = 1000;
    mem_write16(0x300000, 0x0000);
    EXPECT_EQ(watchdog_deadline, 1000 + watchdog_period) << "kicked through the odd byte";
    watchdog_deadline = 0;
    mem_write8(0x300000, 0);
    EXPECT_EQ(watchdog_deadline, 0) << "the even byte is no watchdog";
}

TEST_F(IoPorts, SystemLatches) {
    const uint8_t* game = bus_config().program_rom;
    const uint8_t* sys = vectors_page;
    // What each latch's owner shows afterwards: page 0, backup RAM writable, the system fix
    // layer and sound ROM, the palette bank.
    // clang-format off
    struct { uint32_t address; const uint8_t* page0; bool backup; int system_roms; int bank; } cases[] = {
        {0x3A0013, game, false, 1, 0},   // k = 1 cleared: the game's vectors
        {0x3A001D, game, true, 1, 0},    // k = 6 cleared: backup RAM writable
        {0x3A001B, game, true, 0, 0},    // k = 5 cleared: the game's fix layer and sound ROM
        {0x3A000F, game, true, 0, 1},    // k = 7 set: palette bank 1
        {0x3A0012, game, true, 0, 1},    // an even address: nothing
        {0x3A0011, game, true, 0, 1},    // k = 0, 2, 3, 4: nothing
        {0x3A0005, game, true, 0, 1},
        {0x3A0017, game, true, 0, 1},
        {0x3A0019, game, true, 0, 1},
        {0x3BFF03, sys, true, 0, 1},     // k = 1 set, through the region's top mirror
        {0x3A000D, sys, false, 0, 1},    // k = 6 set: locked
        {0x3A000B, sys, false, 1, 1},    // k = 5 set
        {0x3A001F, sys, false, 1, 0},    // k = 7 cleared
    };
    // clang-format on
    use_system_sound_rom = 1;
    video_select_system_fix(1);
    palette_select_bank(0);
    for (auto& c : cases) {
        io_write8(c.address, 0x00);
        EXPECT_EQ(cpu.read_pages[0], c.page0) << std::hex << c.address;
        EXPECT_EQ(cpu.write_pages[0xD0] != nullptr, c.backup) << std::hex << c.address;
        EXPECT_EQ(use_system_sound_rom, c.system_roms) << std::hex << c.address;
        EXPECT_EQ(fix_use_system, c.system_roms) << std::hex << c.address;
        EXPECT_EQ(palette_bank, c.bank) << std::hex << c.address;
    }
}

TEST_F(IoPorts, CalendarReadsOutTheTimeLeastSignificantBitFirst) {
    EXPECT_EQ(rtc_local_time(), 0x26C518234507u);
    EXPECT_EQ(read_calendar(), 0x26C518234507u);
    EXPECT_EQ(data_out(), 0) << "48 zero bits shifted in";

    fixed_time = {2009, 1, 4, 0, 9, 5, 59};   // Sunday 4 January 2009, 09:05:59
    EXPECT_EQ(read_calendar(), 0x091004090559u) << "a time-read strobe reloads the time";
}

TEST_F(IoPorts, CalendarDataOutIsTheSecondWaveOutsideRegisterShift) {
    command(3);
    for (int64_t t : {0LL, 5999999LL, 6000000LL, 11999999LL, 12000000LL}) {
        cpu.cycles = t;
        EXPECT_EQ(data_out(), (t / 6000000) & 1) << t;
    }
}

TEST_F(IoPorts, ClockAndStrobeInOneWriteShiftFirst) {
    for (int i = 0; i < 3; i++) {
        io_write8(rtc, rtc_data);
        io_write8(rtc, rtc_data | rtc_clk);
    }
    io_write8(rtc, 0);
    io_write8(rtc, rtc_clk | rtc_stb);   // shifts in 0: command 0111 = 7, 4,096 Hz
    cpu.cycles = 1464;
    EXPECT_EQ(pulse(), 1);
    cpu.cycles = 1463;
    EXPECT_EQ(pulse(), 0);
}

TEST_F(IoPorts, TimePulseHalfPeriodAfterEachCommand) {
    // clang-format off
    struct { int cmd; int64_t half; } cases[] = {
        {-1, 93750},   // after io_init
        {4, 93750}, {5, 23437}, {6, 2929}, {7, 1464},
        {8, 6000000}, {9, 60000000}, {10, 180000000}, {11, 360000000},
        {12, 360000000}, {15, 360000000}, {0, 360000000}, {2, 360000000},   // no change
    };
    // clang-format on
    for (auto& c : cases) {
        cpu.cycles = 0;
        if (c.cmd >= 0) command(uint8_t(c.cmd));
        for (int64_t k = 1; k <= 3; k++) {
            cpu.cycles = k * c.half - 1;
            EXPECT_EQ(pulse(), (k - 1) & 1) << "command " << c.cmd << " before edge " << k;
            cpu.cycles = k * c.half;
            EXPECT_EQ(pulse(), k & 1) << "command " << c.cmd << " at edge " << k;
        }
    }
}

TEST_F(IoPorts, UndefinedCommandsKeepTheShiftRegister) {
    command(3);
    command(13);
    command(1);
    uint64_t v = 0;
    for (int i = 0; i < 48; i++) {
        v |= uint64_t(data_out()) << i;
        io_write8(rtc, rtc_clk);
        io_write8(rtc, 0);
    }
    EXPECT_EQ(v, 0x26C518234507u);
}

}   // namespace
