// The sound processor's glue: latches and NMI, bank windows, ports, timers A and B, the ROM
// switch and the trace lines, with small Z80 programs in a ROM built right here.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/cpu_state.h"
#include "sound/sound.h"
#include "sound/sound_processor.h"
#include "sound/sound_state.h"
#include "sound/ym.h"

namespace {

constexpr uint32_t rom_128k = 0x20000;

class SoundProcessor : public ::testing::Test {
protected:
    // The game's ROM and the system's; every byte of the banked area is the low byte of its
    // ROM offset's 256-byte page number, so a read shows where it landed.
    std::vector<uint8_t> game = std::vector<uint8_t>(rom_128k);
    std::vector<uint8_t> system = std::vector<uint8_t>(rom_128k);

    void SetUp() override {
        for (uint32_t i = 0x8000; i < rom_128k; i++) game[i] = system[i] = uint8_t(i >> 8);
        cpu.cycles = 0;
        audio_trace = 0;
        use_system_sound_rom = 0;
    }
    void boot() {
        sound_init(game.data(), game.size(), system.data(), system.size(), nullptr, nullptr, 0);
        audio_trace = 0;
    }
    void put(uint16_t at, std::initializer_list<uint8_t> code) {
        memcpy(game.data() + at, code.begin(), code.size());
    }
    // Runs the Z80 for about n of its clocks.
    void run_z80(int64_t n) {
        cpu.cycles += 3 * n;
        sound_run();
    }
};

}   // namespace

// At reset: SP, enable or disable the NMI, wait. The NMI handler counts itself at $F800,
// waits a while and keeps the command it then reads at $F801.
class SoundLatches : public SoundProcessor {
protected:
    void program(uint8_t nmi_port) {
        put(0x0000, {0x31, 0xF0, 0xFF,         // ld sp,$FFF0
                     0xD3, nmi_port,           // out (nmi_port),a
                     0x18, 0xFE});             // jr $
        put(0x0066, {0xF5,                     // push af
                     0x3A, 0x00, 0xF8,         // ld a,($F800)
                     0x3C,                     // inc a
                     0x32, 0x00, 0xF8,         // ld ($F800),a
                     0x06, 0x40, 0x10, 0xFE,   // ld b,$40; djnz $: about 830 T-states
                     0xDB, 0x00,               // in a,(0)
                     0x32, 0x01, 0xF8,         // ld ($F801),a
                     0xF1,                     // pop af
                     0xED, 0x45});             // retn
        boot();
        run_z80(100);
    }
};

TEST_F(SoundLatches, TwoCommandsBeforeARead) {
    program(0x08);
    ASSERT_EQ(nmi_enabled, 1);
    sound_write_command(0x11);
    run_z80(100);   // in the handler, before its read of port 0
    ASSERT_EQ(z80_ram[0], 1);
    sound_write_command(0x22);   // replaces the first without a second NMI
    run_z80(2000);
    EXPECT_EQ(z80_ram[0], 1) << "one NMI";
    EXPECT_EQ(z80_ram[1], 0x22) << "the second command";
    EXPECT_EQ(nmi_pending, 0);
    sound_write_command(0x33);   // once read, the next command interrupts again
    run_z80(2000);
    EXPECT_EQ(z80_ram[0], 2);
    EXPECT_EQ(z80_ram[1], 0x33);
}

TEST_F(SoundLatches, DisabledNmiWaitsForTheEnable) {
    program(0x18);
    ASSERT_EQ(nmi_enabled, 0);
    sound_write_command(0x44);
    run_z80(500);
    EXPECT_EQ(nmi_pending, 1);
    EXPECT_EQ(z80_ram[0], 0) << "no NMI while disabled";
    z80_port_out(&z80, 0x08, 0);   // the Z80 enables it: the waiting command interrupts at once
    EXPECT_EQ(z80.nmi, 1);
    run_z80(2000);
    EXPECT_EQ(z80_ram[0], 1);
    EXPECT_EQ(z80_ram[1], 0x44);
}

TEST_F(SoundLatches, ReplyAndCommandClearByTheZ80) {
    put(0x0000, {0x3E, 0x5A,   // ld a,$5A
                 0xD3, 0x0C,   // out ($0C),a: reply
                 0xD3, 0x00,   // out (0),a: clears the command latch
                 0x18, 0xFE});
    boot();
    sound_write_command(0x77);
    EXPECT_EQ(sound_cmd, 0x77);
    cpu.cycles += 3 * 100;
    EXPECT_EQ(sound_read_reply(), 0x5A);   // the read runs the Z80 first
    EXPECT_EQ(sound_cmd, 0);
}

TEST_F(SoundProcessor, RunCatchesUpAndKeepsTheExcess) {
    put(0x0000, {0x18, 0xFE});   // jr $: 12 T-states a turn
    boot();
    cpu.cycles = 3 * 100;
    sound_run();
    EXPECT_EQ(z80_time, 108);   // nine turns; the last one runs past 100
    cpu.cycles = 3 * 105;
    sound_run();
    EXPECT_EQ(z80_time, 108) << "already past the target";
    cpu.cycles = 3 * 1000 + 2;   // the target truncates
    sound_run();
    EXPECT_EQ(z80_time, 1008);
}

// IN A,(8) with A = 3 and IN D,(C) with BC = $050B, then what the windows show.
TEST_F(SoundProcessor, BankSelectByBothInForms) {
    put(0x0000, {0x3E, 0x03,         // ld a,3
                 0xDB, 0x08,         // in a,(8)
                 0x01, 0x0B, 0x05,   // ld bc,$050B
                 0xED, 0x50,         // in d,(c)
                 0x18, 0xFE});
    boot();
    EXPECT_EQ(z80_mem_read(nullptr, 0x8000), 0x80) << "reset: 16 KB window on $18000";
    EXPECT_EQ(z80_mem_read(nullptr, 0xF000), 0xF0) << "reset: 2 KB window on $1F000";
    run_z80(100);
    EXPECT_EQ(z80_bank[0], 0x1800u);
    EXPECT_EQ(z80_bank[3], 0x14000u);
    EXPECT_EQ(z80_mem_read(nullptr, 0x8000), 0x40) << "ROM $14000";
    EXPECT_EQ(z80_mem_read(nullptr, 0xBFFF), 0x7F) << "ROM $17FFF";
    EXPECT_EQ(z80_mem_read(nullptr, 0xF000), 0x18) << "ROM $11800";
}

TEST_F(SoundProcessor, MemoryMapByRomSize) {
    std::vector<uint8_t> small(0x8000);   // 32 KB: windows read from $10000 mod size
    for (size_t i = 0; i < small.size(); i++) small[i] = uint8_t(i >> 8);
    std::vector<uint8_t> big(0x30000);   // 192 KB: m = $1FFFF
    for (size_t i = 0; i < big.size(); i++) big[i] = uint8_t(i >> 12);
    struct {
        const std::vector<uint8_t>* rom;
        uint64_t size;
        uint32_t bank3;
        uint16_t address;
        int expect;
        const char* what;
    } cases[] = {
        {&small, small.size(), 0x4000, 0x0123, 0x01, "fixed area"},
        {&small, small.size(), 0x4000, 0x8100, 0x01, "bank offset ignored, $10100 mod 32 KB"},
        {&small, small.size(), 0x4000, 0x9000, 0x10, "$11000 mod 32 KB"},
        {&big, big.size(), 0x1C000, 0x8000, 0x2C, "$1C000 + $10000"},
        {&big, big.size(), 0x24000, 0x8000, 0x14, "$4000 + $10000 after the mask"},
        {nullptr, 0, 0x4000, 0x0000, 0xFF, "empty ROM"},
        {nullptr, 0, 0x4000, 0x8000, 0xFF, "empty ROM, window"},
    };
    for (auto& c : cases) {
        sound_init(c.rom ? c.rom->data() : nullptr, c.size, system.data(), system.size(), nullptr,
                   nullptr, 0);
        z80_bank[3] = c.bank3;
        EXPECT_EQ(z80_mem_read(nullptr, c.address), c.expect) << c.what;
    }
}

// The system ROM served by its real size when the file is short, and the RAM at $F800 only.
TEST_F(SoundProcessor, ShortSystemRomAndWrites) {
    std::vector<uint8_t> short_system(0x12000);
    for (size_t i = 0; i < short_system.size(); i++) short_system[i] = uint8_t(i >> 12);
    sound_init(game.data(), game.size(), short_system.data(), short_system.size(), nullptr, nullptr,
               0);
    sound_select_system_rom(1);
    // m = $1FFF: the 16 KB window at reset offset $8000 reads ROM ($8000 & $1FFF) + $10000.
    EXPECT_EQ(z80_mem_read(nullptr, 0x8000), 0x10);
    EXPECT_EQ(z80_mem_read(nullptr, 0xB000), (0x13000 % 0x12000) >> 12);
    for (uint32_t a = 0; a < 0x10000; a += 0x400) z80_mem_write(nullptr, uint16_t(a), 0xAB);
    EXPECT_EQ(z80_mem_read(nullptr, 0x8000), 0x10) << "window writes ignored";
    for (int i = 0; i < 2; i++) EXPECT_EQ(z80_ram[i * 0x400], 0xAB);
    EXPECT_EQ(z80_mem_read(nullptr, 0xFC00), 0xAB);
    EXPECT_EQ(short_system[0], 0) << "ROM writes ignored";
}

namespace {
void ym_reg(uint8_t reg, uint8_t value) {
    z80_port_out(&z80, 0x04, reg);
    z80_port_out(&z80, 0x05, value);
}
}   // namespace

TEST_F(SoundProcessor, TimerPeriodsAndControl) {
    boot();
    ym_reg(0x24, 0xFF);
    ym_reg(0x25, 0x03);   // TA = 1023: 72 Z80 clocks
    ym_reg(0x26, 0x00);   // TB = 0: 294,912
    ym_reg(0x27, 0x03);
    EXPECT_EQ(timer_a_next, z80_time + 72);
    EXPECT_EQ(timer_b_next, z80_time + 294912);

    int64_t a_next = timer_a_next;
    ym_reg(0x27, 0x01);   // load A again: running timer A left alone; B stops
    EXPECT_EQ(timer_a_next, a_next);
    EXPECT_EQ(timer_b_next, INT64_MAX);
    ym_reg(0x27, 0x00);
    EXPECT_EQ(timer_a_next, INT64_MAX);
    EXPECT_EQ(timer_b_next, INT64_MAX);

    ym_reg(0x27, 0x05);   // run A with its flag enabled
    z80_time += 72 * 3;
    EXPECT_EQ(z80_port_in(&z80, 0x04), 0x01);
    EXPECT_EQ(timer_a_next, z80_time + 72) << "caught up by whole periods";
    EXPECT_EQ(z80_port_in(&z80, 0x05), 0x05) << "port 5 reads the mirror of $27";
    ym_reg(0x27, 0x03);   // B starts, A's flag stays without its enable
    a_next = timer_a_next;
    ym_reg(0x27, 0x15);   // load A, enable A, reset flag A: A runs on, B stops
    EXPECT_EQ(timer_a_next, a_next);
    EXPECT_EQ(timer_b_next, INT64_MAX);
    EXPECT_EQ(ym_mirror.timer_flags, 0);
    EXPECT_EQ(ym_mirror.regs[0][0x27], 0x15);

    ym_reg(0x27, 0x0A);   // B with its flag: 294,912 clocks, not one fewer
    z80_time += 294911;
    ym_sync_timers();
    EXPECT_EQ(ym_mirror.timer_flags, 0);
    z80_time += 1;
    ym_sync_timers();
    EXPECT_EQ(ym_mirror.timer_flags, 0x02);
}

// The timer flag keeps requesting the interrupt while the Z80 has interrupts disabled; once it
// enables them, the handler runs (it counts at $F800 and resets the flag).
TEST_F(SoundProcessor, TimerInterruptWaitsForEi) {
    put(0x0000, {0x31, 0xF0, 0xFF,                                 // ld sp,$FFF0
                 0xED, 0x56, 0xF3,                                 // im 1; di
                 0x3E, 0x24, 0xD3, 0x04, 0x3E, 0xFF, 0xD3, 0x05,   // TA = 1023
                 0x3E, 0x25, 0xD3, 0x04, 0x3E, 0x03, 0xD3, 0x05,
                 0x3E, 0x27, 0xD3, 0x04, 0x3E, 0x05, 0xD3, 0x05,   // run A, flag A
                 0x3A, 0x10, 0xF8, 0xB7, 0x28, 0xFA,               // wait for ($F810) != 0
                 0xFB, 0x18, 0xFE});                               // ei; jr $
    put(0x0038, {0xF5, 0x3A, 0x00, 0xF8, 0x3C, 0x32, 0x00, 0xF8,   // count at $F800
                 0x3E, 0x27, 0xD3, 0x04, 0x3E, 0x15, 0xD3, 0x05,   // reset flag A
                 0xF1, 0xFB, 0xED, 0x4D});                         // pop af; ei; reti
    boot();
    run_z80(2000);
    EXPECT_EQ(ym_mirror.timer_flags & 1, 1);
    EXPECT_EQ(z80.irq, 1);
    EXPECT_EQ(z80_ram[0], 0);
    z80_ram[0x10] = 1;
    run_z80(200);
    EXPECT_GE(z80_ram[0], 1);
    run_z80(72 * 20);
    EXPECT_GE(z80_ram[0], 5) << "the timer goes on interrupting";
}

TEST_F(SoundProcessor, RomSwitchKeepsTheLatchesAndRestarts) {
    put(0x0000, {0x3E, 0x99, 0x32, 0x00, 0xF8, 0x18, 0xFE});   // ld a,$99; ld ($F800),a; jr $
    boot();
    EXPECT_EQ(use_system_sound_rom, 0);
    sound_write_command(0x12);
    z80_port_out(&z80, 0x0C, 0x34);
    run_z80(100);
    ASSERT_EQ(z80_ram[0], 0x99);

    audio_trace = 1;
    testing::internal::CaptureStderr();
    cpu.cycles += 3 * 1000;
    int64_t before = z80_time;
    sound_select_system_rom(0);   // already selected: nothing runs, nothing printed
    EXPECT_EQ(z80_time, before);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    testing::internal::CaptureStderr();
    cpu.cycles = 202752 * 3 + 3 * 2000;
    sound_select_system_rom(1);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "[audio] select BIOS frame 3\n");
    EXPECT_EQ(use_system_sound_rom, 1);
    EXPECT_EQ(sound_cmd, 0x12);
    EXPECT_EQ(sound_reply, 0x34);
    EXPECT_EQ(z80.pc, 0);
    EXPECT_EQ(z80_ram[0], 0) << "RAM cleared by the restart";
    EXPECT_EQ(z80_time, cpu.cycles / 3);
    EXPECT_EQ(sound_ring.sample_clock, z80_time / 72) << "no frames owed for the time before";
    EXPECT_EQ(nmi_pending, 0);

    testing::internal::CaptureStderr();
    sound_select_system_rom(0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[audio] select cart frame 3\n");
}

TEST_F(SoundProcessor, CommandTraceLines) {
    put(0x0000, {0x18, 0xFE});
    boot();
    audio_trace = 1;
    cmd_trace_count = 398;
    cpu.cycles = 202752 * 7;
    testing::internal::CaptureStderr();
    sound_write_command(0x0A);
    sound_write_command(0xFF);
    sound_write_command(0x01);   // the 401st: counted, not printed
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[audio] cmd 0A frame 7 bios=0\n[audio] cmd FF frame 7 bios=0\n");
    EXPECT_EQ(cmd_trace_count, 401);
}
