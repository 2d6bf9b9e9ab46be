// The video chip's register side: video RAM port, timer, vertical blank, acknowledge, line counter.
#include <gtest/gtest.h>

#include <climits>

#include "core/bus.h"
#include "core/cpu_state.h"
#include "machine/frame_loop.h"
#include "tests/interp_fixture.h"
#include "video/video.h"
#include "video/video_state.h"

namespace {

// Drives the video chip through its register window and checks the global state behind it: video
// RAM address and step, timer deadline, pending interrupt bits, animation counter. That state
// outlives a test, so SetUp puts it back, and table tests reset again for each row. Time is set by
// hand: a test writes cpu.cycles, then calls video_timer_fire or video_vblank itself. One test
// runs a few real 68000 instructions instead, to see whether an acknowledge reaches the
// interpreter.
constexpr uint32_t port = 0x3C0000;

struct VideoRegs : ::testing::Test {
    void SetUp() override {
        video_reset();
        cpu.cycles = 0;
        // With the target at its maximum, nothing stands in the way of a newly armed deadline;
        // TimerArming shows that arming lowers this value when the deadline comes earlier.
        cpu.cycle_target = INT64_MAX;
        frame_start = 0;
        irq_pending = 0;
    }
};

// Bit 15 of the address picks a half and survives the step; just the low 15 bits take the modulo.
// $7FFF + 1 gives 0, and $FFFF + 1 gives $8000. In the upper half the low 11 bits choose the word:
// $9234 lands at $8234, yet the address register goes on to $9235, not $8235.
TEST_F(VideoRegs, DataWritesLandAtTheMappedWordAndStepWithinTheirHalf) {
    struct {
        uint16_t addr, mod, word, next;
        const char* what;
    } cases[] = {
        {0x1234, 0x0001, 0x1234, 0x1235, "plain step"},
        {0x7FFF, 0x0001, 0x7FFF, 0x0000, "lower half wraps to 0"},
        {0xFFFF, 0x0001, 0x87FF, 0x8000, "upper half stays upper"},
        {0x9234, 0x0001, 0x8234, 0x9235, "upper addresses alias $8000-$87FF"},
        {0x0005, 0xFFFF, 0x0005, 0x0004, "modulo $FFFF steps back"},
        {0x8000, 0xFFFF, 0x8000, 0xFFFF, "back from $8000 stays upper"},
        {0x0010, 0x0020, 0x0010, 0x0030, "fix map column stride"},
    };
    for (auto& c : cases) {
        video_reset();
        video_write_reg(port + 0, c.addr);
        video_write_reg(port + 4, c.mod);
        video_write_reg(port + 2, 0xBEEF);
        EXPECT_EQ(vram[c.word], 0xBEEF) << c.what;
        EXPECT_EQ(vram_addr, c.next) << c.what;
        // The data write has moved the address on, so it must be set again before the same word
        // can be read back.
        video_write_reg(port + 0, c.addr);
        EXPECT_EQ(video_read_reg(port + 2), 0xBEEF) << c.what;
    }
    for (int w = 0x8800; w < 0x10000; w++) ASSERT_EQ(vram[w], 0) << "word " << w;
}

TEST_F(VideoRegs, RegistersRepeatOverTheWholeRange) {
    video_write_reg(port, 0x0123);
    video_write_reg(port + 2, 0x4567);
    // The data write above stepped the address to $0124; put it back so that the reads find $4567.
    video_write_reg(port, 0x0123);
    video_write_reg(port + 4, 0x0042);
    // Reads repeat every 8 bytes, do not move the address, and reach the whole window.
    for (uint32_t base : {0x3C0000u, 0x3C0008u, 0x3D7FF0u, 0x3DFFF8u}) {
        EXPECT_EQ(bus_slow_read16(base + 0), 0x4567);
        EXPECT_EQ(bus_slow_read16(base + 2), 0x4567);
        EXPECT_EQ(bus_slow_read16(base + 4), 0x0042);
    }
    EXPECT_EQ(vram_addr, 0x0123);
    // Writes repeat every 16 bytes; offset 14 is nothing.
    bus_slow_write16(0x3DFFF2, 0x1111);
    // $3DFFF2 ends in 2, so it is the data register: the word goes to $0123 and the address steps
    // by the modulo $42 to $0165.
    EXPECT_EQ(vram[0x0123], 0x1111);
    EXPECT_EQ(vram_addr, 0x0123 + 0x42);
    uint16_t addr = vram_addr, mod = vram_mod;
    // Reads at offset 14 mirror offset 6, but a write there must not reach the mode register,
    // where $FFFF would set timer_ctrl to $F0.
    video_write_reg(port + 14, 0xFFFF);
    EXPECT_EQ(vram_addr, addr);
    EXPECT_EQ(vram_mod, mod);
    EXPECT_EQ(timer_ctrl, 0);
    EXPECT_EQ(timer_reload, 0u);
}

// The high byte is the animation speed, bit 3 the animation stop, and bits 7-4 stay in place as
// timer_ctrl. $FF37 therefore gives speed $FF, stop 0 and control $30.
TEST_F(VideoRegs, ModeRegisterFields) {
    video_write_reg(port + 6, 0x03FF);
    EXPECT_EQ(anim_speed, 3);
    EXPECT_EQ(anim_stop, 1);
    EXPECT_EQ(timer_ctrl, 0xF0);
    video_write_reg(port + 6, 0xFF37);
    EXPECT_EQ(anim_speed, 0xFF);
    EXPECT_EQ(anim_stop, 0);
    EXPECT_EQ(timer_ctrl, 0x30);
}

// The high word goes first because the low word's write is the one that can arm the timer, and it
// must find the whole 32-bit value in place.
void set_reload(uint32_t r) {
    video_write_reg(port + 8, uint16_t(r >> 16));
    video_write_reg(port + 10, uint16_t(r));
}

// An armed deadline is cycles + 2 * (reload + 1): at cycle 1000, reload 99 gives 1200. The
// dispatcher's target is only ever pulled down to an earlier deadline, so 7002 leaves 5000 alone.
TEST_F(VideoRegs, TimerArming) {
    enum how { reload_write, vblank, reload_high_only, mode_write };
    struct {
        uint16_t mode;
        uint32_t reload;
        how by;
        int64_t running;    // deadline before, INT64_MAX = stopped
        int64_t deadline;   // after
        int64_t target;     // the dispatcher's target after (starts at 5,000)
        const char* what;
    } cases[] = {
        {0x20, 0, reload_write, INT64_MAX, 1002, 1002, "reload 0 expires 2 cycles on"},
        {0x20, 99, reload_write, INT64_MAX, 1200, 1200, "reload + 1 counts at half clock"},
        {0x20, 0xFFFFFFFF, reload_write, 3000, INT64_MAX, 5000, "all ones stops a running timer"},
        {0x00, 99, reload_write, 3000, 3000, 5000, "no $20: the write does not arm"},
        {0x40, 99, vblank, INT64_MAX, 1200, 1200, "arm at vertical blank"},
        {0x40, 0xFFFFFFFF, vblank, 3000, INT64_MAX, 5000, "vertical blank with all ones stops"},
        {0x00, 99, vblank, INT64_MAX, INT64_MAX, 5000, "no $40: vertical blank does not arm"},
        {0x20, 99, reload_high_only, 3000, 3000, 5000, "the high word never arms"},
        {0xF0, 99, mode_write, 3000, 3000, 5000, "a mode write never moves the deadline"},
        {0x20, 1999, reload_write, INT64_MAX, 5000, 5000, "a deadline at the target keeps it"},
        {0x20, 3000, reload_write, INT64_MAX, 7002, 5000, "a later deadline keeps the target"},
    };
    for (auto& c : cases) {
        SetUp();
        cpu.cycles = 1000;
        cpu.cycle_target = 5000;
        // Reload and deadline are set directly, not through the ports, so that nothing arms before
        // the step under test. The low-word write below then finds the high word already there.
        timer_reload = c.reload;
        timer_deadline = c.running;
        video_write_reg(port + 6, c.mode);
        switch (c.by) {
        case reload_write: video_write_reg(port + 10, uint16_t(c.reload)); break;
        case vblank: video_vblank(); break;
        case reload_high_only: video_write_reg(port + 8, uint16_t(c.reload >> 16)); break;
        case mode_write: video_write_reg(port + 6, c.mode); break;
        }
        EXPECT_EQ(video_timer_deadline(), c.deadline) << c.what;
        EXPECT_EQ(cpu.cycle_target, c.target) << c.what;
    }
}

// The next deadline counts from the old deadline, not from the cycle at which the expiry was
// served. Served at 1350 instead of 1200, the timer is still due at 1400. Each delay stays under
// the period of 200.
TEST_F(VideoRegs, RepeatingTimerKeepsItsPeriodWhenServedLate) {
    video_write_reg(port + 6, 0xB0);   // enable, arm on reload, repeat
    cpu.cycles = 800;
    set_reload(99);
    ASSERT_EQ(timer_deadline, 1000);
    int64_t expected = 1000;
    for (int64_t late : {0, 150, 37, 199, 0}) {
        cpu.cycles = expected + late;
        // Cleared each round so that every expiry has to raise the bit anew.
        irq_pending = 0;
        video_timer_fire();
        expected += 200;
        EXPECT_EQ(video_timer_deadline(), expected) << "served " << late << " late";
        EXPECT_EQ(irq_pending, irq_timer_bit);
    }
}

TEST_F(VideoRegs, ExpiryReadsTheControlBitsWhenItHappens) {
    // clang-format off
    struct { uint16_t mode_at_expiry; uint8_t irq; bool running_after; } cases[] = {
        {0x90, irq_timer_bit, true},   // enable and repeat
        {0x80, 0, true},               // enable cleared: no interrupt, still repeats
        {0x10, irq_timer_bit, false},  // repeat cleared: stops after this expiry
        {0x00, 0, false},
    };
    // clang-format on
    for (auto& c : cases) {
        SetUp();
        video_write_reg(port + 6, 0x20);
        set_reload(10);
        // The timer was armed with neither interrupt enable ($10) nor repeat ($80) set. Changing
        // the mode while it runs shows that both are looked up at expiry, not remembered from
        // arming.
        video_write_reg(port + 6, c.mode_at_expiry);
        cpu.cycles = timer_deadline;
        video_timer_fire();
        EXPECT_EQ(irq_pending, c.irq) << c.mode_at_expiry;
        EXPECT_EQ(timer_deadline != INT64_MAX, c.running_after) << c.mode_at_expiry;
    }
}

// Bit 0 of the value clears pending bit 2, bit 1 clears bit 1, and bit 2 clears bit 0; higher bits
// have no effect. Writing 1 to pending 7 leaves 3.
TEST_F(VideoRegs, AcknowledgeClearsInReversedBitOrder) {
    struct {
        uint16_t value;
        uint8_t left;
    } cases[] = {
        {0, 7}, {1, 3}, {2, 5}, {4, 6}, {7, 0}, {0xFFF8, 7},
    };
    for (auto& c : cases) {
        irq_pending = 7;
        video_write_reg(port + 12, c.value);
        EXPECT_EQ(irq_pending, c.left) << c.value;
    }
}

// The interpreter, while it holds the CPU, learns the new level from every acknowledge,
// also one that clears nothing: here the vertical blank was raised after it was entered.
TEST_F(VideoRegs, AcknowledgeTellsTheInterpreterTheNewLevel) {
    using namespace interp_test;
    struct {
        uint8_t pending_at_entry, raised_inside;
        uint16_t ack;
        bool taken;
    } cases[] = {
        {0, irq_vblank_bit, 0, true},    // clears nothing, still passes the level on
        {irq_vblank_bit, 0, 4, false},   // cleared before the mask is lowered
        {irq_vblank_bit, 0, 2, true},    // another level cleared: level 1 stays
    };
    for (auto& c : cases) {
        interp_machine m;
        cpu.flag_s = 1;
        // Mask 7 holds the interrupt back until the second instruction loads $2000 into SR, which
        // lowers the mask to 0.
        cpu.int_mask = 7;
        cpu.a_regs[7] = supervisor_stack;
        cpu.pc = code;
        // MOVE.W #ack,$3C000C; MOVE #$2000,SR; NOP; NOP
        m.words_at(code, {0x33FC, c.ack, 0x003C, 0x000C, 0x46FC, 0x2000, 0x4E71, 0x4E71});
        irq_pending = c.pending_at_entry;
        interp_sync_to();
        // Set after interp_sync_to, so the interpreter has not seen this bit; the acknowledge
        // write is what has to pass it on.
        irq_pending |= c.raised_inside;
        // Each call asks for one cycle, which runs one whole instruction: the acknowledge, the SR
        // write, then whatever comes next, handler or NOP.
        for (int i = 0; i < 3; i++) m68k_execute(1);
        uint32_t pc = m68k_get_reg(nullptr, M68K_REG_PC);
        interp_sync_from();
        EXPECT_EQ(pc >= handler_level_1 && pc < handler_level_1 + 4, c.taken) << "ack " << c.ack;
    }
}

// At speed 2 the counter steps on blanks 1, 4 and 7, so nine blanks give 3. The interrupt bit is
// raised even while the animation is stopped.
TEST_F(VideoRegs, VerticalBlankRaisesLevelOneAndStepsAnimation) {
    struct {
        uint16_t mode;
        int vblanks;
        uint8_t counter;
    } cases[] = {
        {0x0000, 5, 5},   // speed 0: every frame
        {0x0200, 9, 3},   // speed 2: every third frame, the first at once
        {0x0208, 9, 0},   // stopped
    };
    for (auto& c : cases) {
        SetUp();
        video_write_reg(port + 6, c.mode);
        for (int i = 0; i < c.vblanks; i++) video_vblank();
        EXPECT_EQ(anim_counter, c.counter) << c.mode;
        EXPECT_EQ(irq_pending, irq_vblank_bit);
    }
    SetUp();
    anim_counter = 255;
    video_vblank();
    EXPECT_EQ(anim_counter, 0);
    // Stop freezes the timer too: after un-stopping, the count resumes where it was.
    video_write_reg(port + 6, 0x0200);
    video_vblank();   // steps to 1 and waits two frames
    video_write_reg(port + 6, 0x0208);
    for (int i = 0; i < 10; i++) video_vblank();
    EXPECT_EQ(anim_timer, 2);
    EXPECT_EQ(anim_counter, 1);
    // The frozen anim_timer of 2 still has to run out: two blanks count it down and the third
    // steps the counter.
    video_write_reg(port + 6, 0x0200);
    video_vblank();
    video_vblank();
    EXPECT_EQ(anim_counter, 1);
    video_vblank();
    EXPECT_EQ(anim_counter, 2);
}

TEST_F(VideoRegs, LineCounter) {
    // clang-format off
    struct { int64_t since_frame_start; uint8_t anim; uint16_t reads; } cases[] = {
        {0, 0, 0x8000},
        {767, 13, 0x8005},           // still line 0; counter bits 2-0
        {768, 0, 0x8080},
        {255 * 768, 0, 0xFF80},
        {256 * 768, 7, 0x7C07},      // line 256 reads $F8
        {263 * 768 + 767, 0, 0x7F80},
        {-768, 0, 0x7F80},           // one line before the frame start: $FF
        {-767, 0, 0x8000},           // division truncates toward zero: line 0
    };
    // clang-format on
    for (auto& c : cases) {
        // Starting ten frames in keeps cpu.cycles positive in the rows that lie before the frame
        // start.
        frame_start = 10 * cycles_per_frame;
        cpu.cycles = frame_start + c.since_frame_start;
        anim_counter = c.anim;
        EXPECT_EQ(video_read_reg(port + 6), c.reads) << c.since_frame_start;
        EXPECT_EQ(video_read_reg(port + 14), c.reads) << c.since_frame_start;
    }
}

TEST_F(VideoRegs, ResetRestoresThePowerOnState) {
    video_write_reg(port + 4, 7);
    // $05B8 sets speed 5, the stop bit and control $B0. Its $20 lets set_reload start the timer,
    // so the reset has a running deadline to cancel.
    video_write_reg(port + 6, 0x05B8);
    set_reload(99);
    video_write_reg(port + 2, 0x1234);
    video_vblank();
    video_reset();
    EXPECT_EQ(vram[0], 0);
    EXPECT_EQ(vram_addr, 0);
    EXPECT_EQ(vram_mod, 1);
    EXPECT_EQ(anim_speed | anim_timer | anim_stop | anim_counter | timer_ctrl, 0);
    EXPECT_EQ(timer_reload, 0u);
    EXPECT_EQ(video_timer_deadline(), INT64_MAX);
}

}   // namespace
