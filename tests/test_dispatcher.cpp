// The dispatcher with small routines written to the routine contract: the entry check, the
// counters added before anything else, a budget exit at the backward branch.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/bus.h"
#include "core/cpu_state.h"
#include "core/exec.h"
#include "core/verify.h"
#include "video/video.h"
#include "video/video_state.h"

namespace {

constexpr uint32_t vblank_handler = 0x000800;
constexpr uint32_t timer_handler = 0x000900;

std::vector<uint8_t> rom;      // guest order
std::vector<uint32_t> calls;   // entry PCs in call order
int64_t handler_entry_cycles;

void put32(uint32_t a, uint32_t v) {
    for (int i = 0; i < 4; i++) rom[a + i] = uint8_t(v >> (24 - 8 * i));
}
void put_words(uint8_t* at, std::initializer_list<uint16_t> words) {
    for (uint16_t w : words) *at++ = uint8_t(w >> 8), *at++ = uint8_t(w);
}

void enter(uint32_t entry) {
    if (cpu.pc != entry) fatal_wrong_entry(cpu.pc);
    calls.push_back(entry);
}

// $001000: two instructions (8 cycles), then JMP $002000.
void r_1000() {
    enter(0x1000);
    cpu.cycles += 8 + 12;
    cpu.native_insns += 3;
    cpu.pc = 0x2000;
}
// The same entry, a later row: JMP $003000.
void r_1000_late() {
    enter(0x1000);
    cpu.cycles += 12;
    cpu.native_insns += 1;
    cpu.pc = 0x3000;
}
// $002000: BRA.S to itself, 10 cycles a turn, budget checked at the branch.
void idle_loop(uint32_t entry) {
    enter(entry);
    for (;;) {
        cpu.cycles += 10;
        cpu.native_insns += 1;
        if (cpu.cycles >= cpu.cycle_target) {
            cpu.pc = entry;
            return;
        }
    }
}
void r_2000() { idle_loop(0x2000); }
void r_3000() { idle_loop(0x3000); }
// A handler: records the time it was entered at, then idles.
void r_vblank() {
    handler_entry_cycles = cpu.cycles;
    idle_loop(vblank_handler);
}
void r_timer() { idle_loop(timer_handler); }
// $004000: a loop whose first turn arms a timer 30 cycles ahead (a device lowering the target).
void r_4000() {
    enter(0x4000);
    bool armed = false;
    for (;;) {
        cpu.cycles += 16;
        cpu.native_insns += 1;
        if (!armed) exec_lower_target(cpu.cycles + 30), armed = true;
        cpu.cycles += 10;
        cpu.native_insns += 1;
        if (cpu.cycles >= cpu.cycle_target) {
            cpu.pc = 0x4000;
            return;
        }
    }
}
void r_banked() { idle_loop(0x200400); }
void r_banked_high() { idle_loop(0x240000); }
void r_system() { idle_loop(0xC00400); }

// clang-format off
const entry_point table[] = {
    {0x000800, 0, r_vblank}, {0x000900, 0, r_timer},   {0x001000, 0, r_1000},
    {0x001000, 0, r_1000_late}, {0x002000, 0, r_2000}, {0x003000, 0, r_3000},
    {0x004000, 0, r_4000},     {0x100000, 0, r_2000},  // work RAM has no slot: skipped
    {0x200400, 0, r_banked},   {0x240000, 0, r_banked_high}, {0xC00400, 0, r_system},
};
// clang-format on

class Dispatcher : public ::testing::Test {
protected:
    void SetUp() override {
        rom.assign(0x10000, 0);
        put32(0x64, vblank_handler);
        put32(0x68, timer_handler);
        machine_config c{};
        c.program_rom = rom.data();
        c.program_rom_size = rom.size();
        bus_init(&c);
        bus_select_vectors(0);   // page 0 shows the program ROM's vectors
        memset(work_ram, 0, sizeof work_ram);
        exec_init(table, sizeof table / sizeof table[0], 0);
        cpu.cycles = 0;
        cpu.native_insns = 0;
        cpu.stopped = 0;
        cpu.bank_offset = 0;
        cpu.flag_s = 1;
        cpu.flag_t = 0;
        cpu.int_mask = 0;
        cpu.a_regs[7] = 0x10F000;
        irq_pending = 0;
        calls.clear();
        handler_entry_cycles = -1;
    }
};

TEST_F(Dispatcher, LookupFoldsTheSystemRomAndIgnoresTheTopByte) {
    recompiled_routine** sys = exec_lookup(0xC00400);
    EXPECT_EQ(exec_lookup(0xC20400), sys);
    EXPECT_EQ(exec_lookup(0xCE0400), sys);
    EXPECT_EQ(exec_lookup(0xC00401), sys) << "an odd address shares the even slot";
    EXPECT_EQ(exec_lookup(0x01001000), exec_lookup(0x001000));
    for (uint32_t a : {0x100000u, 0x1FFFFEu, 0x300000u, 0xBFFFFEu, 0xD00000u, 0xFFFFFEu})
        EXPECT_EQ(exec_lookup(a), nullptr) << std::hex << a;
    for (uint32_t a : {0x000000u, 0x0FFFFEu, 0x200000u, 0x2FFFFEu, 0xCFFFFEu})
        EXPECT_NE(exec_lookup(a), nullptr) << std::hex << a;
    EXPECT_EQ(*exec_lookup(0x0FFFFE), nullptr) << "a slot exists even when it is empty";
}

TEST_F(Dispatcher, LaterRowWinsAndTheExitPcRunsNext) {
    cpu.pc = 0x1000;
    exec_run(100);
    ASSERT_EQ(calls, (std::vector<uint32_t>{0x1000, 0x3000}));
    EXPECT_EQ(cpu.pc, 0x3000u);
    EXPECT_EQ(cpu.cycles, 102) << "12 for the jump, then 9 turns of 10 to pass 100";
    EXPECT_EQ(total_native_blocks, 2u);
    EXPECT_EQ(total_native_insns, 1u + 9u);
}

TEST_F(Dispatcher, UpperAddressByteIsDroppedBeforeARoutineRuns) {
    // A jump through a register with its upper byte set, as the 68000's 24 address lines see it.
    cpu.pc = 0x01001000;
    exec_run(100);
    ASSERT_EQ(calls, (std::vector<uint32_t>{0x1000, 0x3000}));
}

TEST_F(Dispatcher, TargetAtOrBelowCyclesReturnsAtOnce) {
    cpu.pc = 0x2000;
    cpu.cycles = 500;
    irq_pending = irq_vblank_bit;
    exec_run(500);
    EXPECT_EQ(cpu.cycle_target, 500);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(cpu.int_mask, 0) << "no interrupt entered";
}

TEST_F(Dispatcher, InterruptEnteredBetweenRoutinesWithItsFrame) {
    // User mode with trace set: the entry switches to the supervisor stack.
    cpu.flag_s = 0;
    cpu.flag_t = 1;
    cpu.a_regs[7] = 0x10E000;   // user stack
    cpu.other_sp = 0x10F000;    // supervisor stack
    cpu.flag_x = 1, cpu.flag_c = 1;
    cpu.pc = 0x1000;
    irq_pending = irq_vblank_bit;
    uint16_t old_sr = cpu_sr_image(cpu);
    exec_run(20);   // the handler runs in the same pass even though the 44 cycles pass 20

    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], vblank_handler);
    EXPECT_EQ(handler_entry_cycles, 44);
    EXPECT_EQ(cpu.flag_s, 1);
    EXPECT_EQ(cpu.flag_t, 0);
    EXPECT_EQ(cpu.int_mask, 1);
    EXPECT_EQ(cpu.flag_x, 1);
    EXPECT_EQ(cpu.flag_c, 1);
    EXPECT_EQ(cpu.a_regs[7], 0x10F000u - 6);
    EXPECT_EQ(cpu.other_sp, 0x10E000u);
    EXPECT_EQ(mem_read16(0x10F000 - 6), old_sr);
    EXPECT_EQ(mem_read32(0x10F000 - 4), 0x1000u);
    EXPECT_EQ(irq_pending, irq_vblank_bit) << "the request stays until acknowledged";
}

TEST_F(Dispatcher, OnlyLevelsAboveTheMaskAreEntered) {
    // clang-format off
    struct { uint8_t pending; uint8_t mask; uint32_t first; uint8_t mask_after; } cases[] = {
        {irq_vblank_bit, 1, 0x2000, 1},                    // level equal to the mask
        {irq_reset_bit, 7, 0x2000, 7},                     // level 3 under mask 7
        {irq_vblank_bit | irq_timer_bit, 1, timer_handler, 2},   // the highest level wins
        {irq_vblank_bit | irq_timer_bit, 0, timer_handler, 2},   // one entry per pass
    };
    // clang-format on
    for (auto& c : cases) {
        SetUp();
        cpu.pc = 0x2000;
        cpu.int_mask = c.mask;
        irq_pending = c.pending;
        exec_run(100);
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0], c.first) << int(c.pending) << "/" << int(c.mask);
        EXPECT_EQ(cpu.int_mask, c.mask_after) << int(c.pending) << "/" << int(c.mask);
    }
}

TEST_F(Dispatcher, StoppedProcessorLetsTimePassToTheTarget) {
    cpu.stopped = 1;
    cpu.pc = 0x2000;
    cpu.cycles = 7;
    exec_run(12345);
    EXPECT_EQ(cpu.cycles, 12345);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(cpu.stopped, 1);

    irq_pending = irq_vblank_bit;
    exec_run(20000);
    EXPECT_EQ(cpu.stopped, 0);
    EXPECT_EQ(calls, std::vector<uint32_t>{vblank_handler});
    EXPECT_EQ(handler_entry_cycles, 12345 + 44);
    EXPECT_EQ(mem_read32(cpu.a_regs[7] + 2), 0x2000u) << "returns to the STOP's successor";
}

TEST_F(Dispatcher, LoweredTargetEndsTheRun) {
    cpu.pc = 0x4000;
    exec_run(1000000);
    EXPECT_EQ(cpu.cycle_target, 16 + 30);
    EXPECT_EQ(cpu.cycles, 52) << "the loop leaves at its next backward branch";
    EXPECT_EQ(calls.size(), 1u);

    exec_lower_target(1000);
    EXPECT_EQ(cpu.cycle_target, 46) << "a later time changes nothing";
}

// The window's routines stand for bank 0: with another bank selected none of them runs,
// in the first 128 KB of the window or above it. Outside the window the bank is no matter.
TEST_F(Dispatcher, BankedWindowRule) {
    // clang-format off
    struct { uint32_t pc; uint32_t bank; bool covered; } cases[] = {
        {0x200400, 0, false},        {0x240000, 0, false},       {0x200400, 0x100000, true},
        {0x21FFFE, 0x300000, true},  {0x240000, 0x100000, true}, {0x2FFFFE, 0x100000, true},
        {0x01200400, 0x100000, true},   // only the low 24 bits count
        {0x1FFFFE, 0x100000, false}, {0x300000, 0x100000, false}, {0xC00400, 0x100000, false},
    };
    // clang-format on
    for (auto& c : cases) {
        cpu.bank_offset = c.bank;
        EXPECT_EQ(exec_banked_rule(c.pc), c.covered) << std::hex << c.pc << " bank " << c.bank;
    }

    for (uint32_t pc : {0x200400u, 0x240000u}) {
        SetUp();
        cpu.pc = pc;
        exec_run(100);
        EXPECT_EQ(calls, std::vector<uint32_t>{pc}) << "bank 0 runs the routine";

        SetUp();
        cpu.bank_offset = 0x100000;
        cpu.pc = pc;
        exec_run(100);
        EXPECT_TRUE(calls.empty()) << std::hex << pc << " interpreted in bank 1";
        ASSERT_GE(miss_count, 1u);
        EXPECT_EQ(miss_list[0], pc) << "listed like any miss";
    }
}

// The interpreter fallback runs code without a routine one instruction at a time; a jump
// (a step backwards or more than 10 bytes forward) inside the stretch is a missed entry.
TEST_F(Dispatcher, FallbackStepsUntilARoutineAndRecordsTheJumps) {
    put_words(&rom[0x5000],
              {
                  0x600A,                   // $5000 BRA.S $500C: 12 bytes on, a jump
                  0x4EF9, 0x0000, 0x2000,   // $5002 JMP $2000: a routine stands there
                  0x4E71, 0x4E71,           // $5008 (never run)
                  0x23FC, 0x0000, 0x0001, 0x0010, 0x0000,   // $500C MOVE.L #1,$100000: 10 bytes on
                  0x4E71,                                   // $5016 NOP
                  0x60E8,                                   // $5018 BRA.S $5002: backwards
              });
    cpu.pc = 0x5000;
    exec_run(2000);
    EXPECT_EQ(mem_read32(0x100000), 1u);
    EXPECT_EQ(calls, std::vector<uint32_t>{0x2000}) << "the stretch ends at the routine";
    std::vector<uint32_t> listed(miss_list, miss_list + miss_count);
    EXPECT_EQ(listed, (std::vector<uint32_t>{0x5000, 0x500C, 0x5002}));
    EXPECT_EQ(total_interp_insns, 5u);
    uint32_t slot = (0x5000u * 0xFFFFF9B1u) & 0xFFF;
    EXPECT_EQ(profile_table[slot].pc, 0x5000u);
    EXPECT_EQ(profile_table[slot].count, 5u);
    EXPECT_EQ(total_native_blocks, 1u);
}

TEST_F(Dispatcher, WorkRamIsInterpretedAndNeverListed) {
    put_words(&work_ram[0x0400], {0x4E71, 0x4EF9, 0x0000, 0x2000});   // NOP; JMP $2000
    cpu.pc = 0x100400;
    exec_run(200);
    EXPECT_EQ(calls, std::vector<uint32_t>{0x2000});
    EXPECT_EQ(miss_count, 0u);
    EXPECT_EQ(total_interp_insns, 2u);
}

TEST_F(Dispatcher, StopInTheInterpreterLetsTimePassExactly) {
    put_words(&rom[0x6000], {0x4E72, 0x2000});   // STOP #$2000
    cpu.pc = 0x6000;
    exec_run(5000);
    EXPECT_EQ(cpu.stopped, 1);
    EXPECT_EQ(cpu.cycles, 5000);
    EXPECT_EQ(cpu.pc, 0x6004u);

    irq_pending = irq_vblank_bit;   // the mask is 0 after the STOP
    exec_run(6000);
    EXPECT_EQ(cpu.stopped, 0);
    EXPECT_EQ(handler_entry_cycles, 5000 + 44);
}

TEST_F(Dispatcher, InterpreterOnlyRunsSlicesAndRecordsNothing) {
    put_words(&rom[0x7000], {0x4E71, 0x60FC});   // NOP; BRA.S back: 14 cycles a turn
    exec_init(table, sizeof table / sizeof table[0], 1);
    cpu.pc = 0x7000;
    exec_run(350000);
    EXPECT_GE(cpu.cycles, 350000);
    EXPECT_LT(cpu.cycles, 350000 + 10);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(miss_count, 0u);
    EXPECT_EQ(total_interp_insns, 0u);
    for (auto& p : profile_table) EXPECT_EQ(p.count, 0u);
}

// Devices reached from inside the interpreter: arming the video timer lowers the target and
// ends the running slice after that instruction; an acknowledge re-posts the level.
TEST_F(Dispatcher, TimerArmedInsideASliceEndsIt) {
    video_reset();
    put_words(&rom[0x7100],
              {
                  0x33FC, timer_arm_on_reload, 0x003C, 0x0006,   // MOVE.W #arm-on-reload,$3C0006
                  0x33FC, 0x0000, 0x003C, 0x0008,                // MOVE.W #0,$3C0008
                  0x33FC, 100, 0x003C, 0x000A,                   // MOVE.W #100,$3C000A: arms
                  0x60FE,                                        // BRA.S *
              });
    exec_init(table, sizeof table / sizeof table[0], 1);
    cpu.pc = 0x7100;
    exec_run(1000000);
    // The interpreter's cycles reach the counter when its slice returns: the timer counts
    // from the start of the slice, 2 x (100 + 1) cycles.
    EXPECT_EQ(cpu.cycle_target, 202);
    EXPECT_GE(cpu.cycles, 202);
    EXPECT_LT(cpu.cycles, 212);
    video_reset();
}

TEST_F(Dispatcher, AcknowledgeInsideTheInterpreterRepostsTheLevel) {
    video_reset();
    put_words(&rom[0x7200],
              {
                  0x33FC, 0x0002, 0x003C, 0x000C,   // MOVE.W #2,$3C000C: the timer request is done
                  0x46FC, 0x2000,                   // MOVE.W #$2000,SR
                  0x60FE,                           // BRA.S *
              });
    exec_init(table, sizeof table / sizeof table[0], 1);
    cpu.int_mask = 7;
    irq_pending = irq_timer_bit | irq_vblank_bit;
    cpu.pc = 0x7200;
    exec_run(400);
    EXPECT_EQ(irq_pending, irq_vblank_bit);
    EXPECT_EQ(cpu.int_mask, 1) << "level 1 entered, not the level posted at the start";
    EXPECT_EQ(mem_read32(cpu.a_regs[7] + 2), 0x720Cu) << "entered right after the SR write";
    irq_pending = 0;
}

// With verification on, every routine the dispatcher runs is checked against the
// interpreter; routines that agree with the code beneath them count and report nothing.
TEST_F(Dispatcher, VerificationChecksEveryRoutine) {
    put_words(&rom[0x1000], {0x4EF9, 0x0000, 0x3000});   // JMP $3000, as r_1000_late
    put_words(&rom[0x3000], {0x60FE});                   // BRA.S *, as r_3000
    uint64_t checked = verify_blocks_checked, mismatches = verify_mismatches;
    exec_set_verify(1);
    cpu.pc = 0x1000;
    exec_run(60);
    exec_set_verify(0);
    EXPECT_EQ(calls, (std::vector<uint32_t>{0x1000, 0x3000}));
    EXPECT_EQ(verify_blocks_checked - checked, 2u);
    EXPECT_EQ(verify_mismatches - mismatches, 0u);
    EXPECT_EQ(total_native_blocks, 2u);
    EXPECT_EQ(total_native_insns, 1u + 5u);
    EXPECT_EQ(cpu.pc, 0x3000u);
}

TEST_F(Dispatcher, RoutineEnteredAtAnAddressItDoesNotContain) {
    EXPECT_DEATH(fatal_wrong_entry(0x00ABCDEF),
                 "^fatal: recompiled routine entered at \\$ABCDEF, which it does not contain\n$");
    cpu.pc = 0xC20400;   // a mirror: the slot of $C00400, whose routine rejects it
    EXPECT_DEATH(exec_run(100), "entered at \\$C20400, which it does not contain");
}

}   // namespace
