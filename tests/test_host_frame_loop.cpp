// Running to a cycle target and the watchdog, on a machine whose system program stops at
// once: time then passes without guest code in the way.
#include <gtest/gtest.h>

#include <vector>

#include "core/bus.h"
#include "core/cpu_state.h"
#include "core/exec.h"
#include "core/io_ports.h"
#include "host/frame_loop.h"
#include "host/runtime.h"
#include "video/video.h"
#include "video/video_state.h"

class FrameLoop : public testing::Test {
protected:
    void SetUp() override {
        program.assign(0x500000, 0);
        system.assign(0x20000, 0);
        // Guest order: initial SSP $10F300, initial PC $C00400, and there STOP #$2700.
        const uint8_t head[] = {0x00, 0x10, 0xF3, 0x00, 0x00, 0xC0, 0x04, 0x00};
        std::copy(std::begin(head), std::end(head), system.begin());
        const uint8_t stop[] = {0x4E, 0x72, 0x27, 0x00};
        std::copy(std::begin(stop), std::end(stop), system.begin() + 0x400);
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
    std::vector<uint8_t> program, system;
};

TEST_F(FrameLoop, WatchdogResetsAfterItsPeriodWithoutKicks) {
    EXPECT_EQ(watchdog_deadline, 1622015);
    EXPECT_EQ(irq_pending, irq_reset_bit);
    irq_pending = 0;
    run_until(1622014);
    EXPECT_EQ(irq_pending, 0);                 // not yet
    run_until(2000000);
    EXPECT_EQ(irq_pending, irq_reset_bit);     // reset at 1,622,015 ...
    EXPECT_EQ(watchdog_deadline, 2 * 1622015); // ... which set the next deadline
    EXPECT_GE(cpu.cycles, 2000000);            // and the clock went on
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
