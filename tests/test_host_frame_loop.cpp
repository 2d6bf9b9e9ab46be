// Running to a cycle target and the watchdog, on a machine whose system program stops at
// once: time then passes without guest code in the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/bus.h"
#include "core/cpu_state.h"
#include "core/exec.h"
#include "machine/io_ports.h"
#include "machine/frame_loop.h"
#include "host/runtime.h"
#include "video/video.h"
#include "video/video_state.h"

class FrameLoop : public testing::Test {
protected:
    void SetUp() override {
        program.assign(0x500000, 0);
        system.assign(0x20000, 0);
        // Guest order: initial SSP $10F300, initial PC $C00400, and there the guest code.
        const uint8_t head[] = {0x00, 0x10, 0xF3, 0x00, 0x00, 0xC0, 0x04, 0x00};
        std::copy(std::begin(head), std::end(head), system.begin());
        std::vector<uint8_t> code = guest_code();
        std::copy(code.begin(), code.end(), system.begin() + 0x400);
        machine_config config = {};
        config.program_rom = program.data();
        config.program_rom_size = program.size();
        config.system_rom = system.data();
        config.system_rom_size = system.size();
        config.has_backup_ram = 1;
        bus_init(&config);
        io_init(1);
        video_init(nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, 0);
        exec_init(nullptr, 0, 1);
        cpu.cycles = 0;
        frame_start = 0;
        machine_reset();
    }
    void TearDown() override { video_free(); }
    // STOP #$2700: time passes without guest code in the way.
    virtual std::vector<uint8_t> guest_code() { return {0x4E, 0x72, 0x27, 0x00}; }
    std::vector<uint8_t> program, system;
};

TEST_F(FrameLoop, WatchdogResetsAfterItsPeriodWithoutKicks) {
    EXPECT_EQ(watchdog_deadline, 1622015);
    EXPECT_EQ(irq_pending, irq_reset_bit);
    irq_pending = 0;
    run_until(1622014);
    EXPECT_EQ(irq_pending, 0);   // not yet
    run_until(2000000);
    EXPECT_EQ(irq_pending, irq_reset_bit);       // reset at 1,622,015 ...
    EXPECT_EQ(watchdog_deadline, 2 * 1622015);   // ... which set the next deadline
    EXPECT_GE(cpu.cycles, 2000000);              // and the clock went on
    EXPECT_EQ(cpu.int_mask, 7);
    EXPECT_EQ(cpu.flag_s, 1);
}

TEST_F(FrameLoop, KickMovesTheDeadline) {
    run_until(1000000);
    watchdog_kick();
    EXPECT_EQ(watchdog_deadline, cpu.cycles + 1622015);
    int64_t deadline = watchdog_deadline;
    irq_pending = 0;
    run_until(deadline - 1);
    EXPECT_EQ(irq_pending, 0);
    run_until(deadline);
    EXPECT_EQ(irq_pending, irq_reset_bit);
    EXPECT_EQ(watchdog_deadline, deadline + 1622015);
}

TEST_F(FrameLoop, FrameAdvancesTheFrameStartAndNothingResetsIt) {
    input_state in = {};
    for (int j = 0; j < 10; j++) run_frame(&in);   // 2,027,520 cycles: one watchdog reset
    EXPECT_EQ(frame_start, 10 * cycles_per_frame);
    EXPECT_EQ(cpu.cycles, frame_start);
    EXPECT_EQ(watchdog_deadline, 2 * 1622015);
}

TEST_F(FrameLoop, TargetAlreadyReachedDoesNothing) {
    run_until(5000);
    int64_t c = cpu.cycles;
    run_until(100);
    EXPECT_EQ(cpu.cycles, c);
}

TEST_F(FrameLoop, VideoTimerIsServedAtEachOfItsDeadlines) {
    // A repeating timer with interrupts on: reload 99 counts at half the clock, 200 cycles.
    timer_ctrl = timer_irq_enable | timer_auto_repeat;
    timer_reload = 99;
    timer_deadline = 1000;
    irq_pending = 0;
    run_until(1000 + 3 * 200 + 1);
    EXPECT_EQ(timer_deadline, 1000 + 4 * 200);   // fired at 1000, 1200, 1400 and 1600
    EXPECT_EQ(irq_pending, irq_timer_bit);
    // Due together with the watchdog: the reset, served after the timer, drops its request.
    timer_ctrl = timer_irq_enable;
    timer_deadline = watchdog_deadline;
    irq_pending = 0;
    run_until(watchdog_deadline);
    EXPECT_EQ(irq_pending, irq_reset_bit);
    EXPECT_EQ(timer_deadline, INT64_MAX);
}

TEST_F(FrameLoop, FrameDrawsEveryScreenLineAndRaisesTheVerticalBlankAtLine240Plus574) {
    // Armed at each vertical blank with a reload far beyond the frame, the timer's deadline
    // tells when the blank came.
    std::fill(std::begin(frame_buffer), std::end(frame_buffer), 0x12345678u);
    timer_ctrl = timer_arm_at_vblank;
    timer_reload = 0x10000000;
    irq_pending = 0;
    input_state in = {};
    run_frame(&in);
    EXPECT_EQ(timer_deadline - (2 * int64_t(timer_reload) + 2), 240 * 768 + 574);
    EXPECT_EQ(irq_pending, irq_vblank_bit);
    EXPECT_EQ(std::count(std::begin(frame_buffer), std::end(frame_buffer), 0x12345678u), 0);
    run_frame(&in);
    EXPECT_EQ(timer_deadline - (2 * int64_t(timer_reload) + 2), cycles_per_frame + 184894);
}

// A guest that reads the line counter over and over and logs what it reads at $100000.
class FrameLoopLineCounter : public FrameLoop {
protected:
    std::vector<uint8_t> guest_code() override {
        return {
            0x41, 0xF9, 0x00, 0x10, 0x00, 0x00,   // lea     $100000,a0
            0x30, 0xF9, 0x00, 0x3C, 0x00, 0x06,   // move.w  $3C0006,(a0)+
            0x60, 0xF8,                           // bra.s   the move
        };
    }
};

TEST_F(FrameLoopLineCounter, TheFrameStartMovesBeforeTheLastLineRuns) {
    memset(work_ram, 0, sizeof work_ram);   // what an earlier test in this process left
    input_state in = {};
    run_frame(&in);
    // The counter shows the raster line + $100 in bits 15-7; lines 256-263 read $F8-$FF.
    std::vector<int> lines;
    for (uint32_t a = 0; a + 1 < sizeof work_ram; a += 2) {
        uint16_t v = uint16_t(work_ram[a] << 8 | work_ram[a + 1]);
        if (v == 0) break;
        int vc = v >> 7;
        lines.push_back(vc >= 0x100 ? vc - 0x100 : vc + 8);
    }
    ASSERT_GT(lines.size(), 1000u);
    EXPECT_EQ(lines.front(), 0);
    // Up to line 262 in order; during raster line 263 the counter already reads line 0 of
    // the next frame, so 263 is never seen.
    auto first_of_next = std::find(std::find(lines.begin(), lines.end(), 262), lines.end(), 0);
    ASSERT_NE(first_of_next, lines.end());
    EXPECT_EQ(*(first_of_next - 1), 262);
    EXPECT_TRUE(std::is_sorted(lines.begin(), first_of_next));
    EXPECT_TRUE(std::all_of(first_of_next, lines.end(), [](int l) { return l == 0; }));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), 263), 0);
}
