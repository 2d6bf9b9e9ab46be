// The routine contract, checked on real translated code: the cases of edge_cases.s, each run
// from its entry with a known state, and what the routine leaves in cpu_state and memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/bus.h"
#include "core/cpu_state.h"
#include "machine/frame_loop.h"
#include "machine/memory_map.h"
#include "translated/routine.h"

// The routine found through this table reads cpu.pc to learn where to begin, so the address looked
// up and the pc set before the call must agree.
extern const entry_point edge_entry_table[];
extern const uint64_t edge_entry_table_count;

namespace {

// A clock that does not begin at zero, so a routine that set cpu.cycles instead of adding to it
// would give another count.
constexpr int64_t start = 1000;
constexpr uint32_t stack_top = 0x10F000;
// Held in other_sp while the processor is in supervisor mode; it becomes A7 when a return from
// exception clears S.
constexpr uint32_t user_stack = 0x10E000;
constexpr uint32_t exit_target = 0x8000;
constexpr int64_t exit_cost = 12;   // the JMP (xxx).L to exit_target that ends a case

// SetUp hands the data pointers of both vectors to bus_init, so neither may be resized while a
// test runs.
std::vector<uint8_t> program, system_rom;

// Matches all 32 bits of the address. ADD_FAILURE records the failure but does not end the test,
// so the caller still gets the null.
recompiled_routine* routine_at(uint32_t a) {
    for (uint64_t i = 0; i < edge_entry_table_count; i++)
        if (edge_entry_table[i].address == a) return edge_entry_table[i].routine;
    ADD_FAILURE() << "no entry at " << std::hex << a;
    return nullptr;
}

struct Contract : ::testing::Test {
    static void SetUpTestSuite() {
        // The buffer keeps its full size whatever the length of the file: bytes past the end of
        // the file read as 0xFF, and the bus is given the size of the buffer, not the number of
        // bytes read.
        program.assign(0x500000, 0xFF);
        system_rom.assign(0x20000, 0xFF);
        FILE* f = fopen(HALVORN_EDGE_PROGRAM, "rb");
        // A failed ASSERT returns from this function at once, so fread never gets a null file.
        ASSERT_NE(f, nullptr);
        size_t n = fread(program.data(), 1, program.size(), f);
        fclose(f);
        ASSERT_GT(n, 0u);
    }
    // GoogleTest calls this before each test, and tests that run several cases call it again
    // between them. Whatever a case may leave behind in registers, flags, counters or work RAM has
    // to be reset here, or the next case would depend on the one before.
    void SetUp() override {
        machine_config c{program.data(),   program.size(), system_rom.data(), 1, 0,
                         system_rom.size()};
        bus_init(&c);
        machine_map_devices();
        bus_select_vectors(0);
        memset(work_ram, 0, sizeof work_ram);
        for (auto& d : cpu.d_regs) d = 0;
        for (auto& a : cpu.a_regs) a = 0;
        cpu.a_regs[7] = stack_top;
        cpu.other_sp = user_stack;
        // S set, T clear and mask 7 with all condition codes clear make the status register
        // 0x2700, the value the exception frames are compared with.
        cpu.flag_s = 1;
        cpu.flag_t = 0;
        cpu.int_mask = 7;
        cpu.flag_x = cpu.flag_n = cpu.flag_z = cpu.flag_v = cpu.flag_c = 0;
        cpu.cycles = start;
        // Far beyond what a case spends, so a loop is cut short only in the tests that lower it.
        cpu.cycle_target = 1'000'000;
        cpu.native_insns = 0;
    }
    static void run(uint32_t pc) {
        cpu.pc = pc;
        routine_at(pc)();
    }
    static void put16(uint32_t a, uint16_t v) { mem_write16(a, v); }
};

TEST_F(Contract, EachEntryStartsWhereItSays) {
    // Two instructions run from here, one of 4 cycles and the closing JMP of 12, so the clock ends
    // at 1000 + 4 + 12 = 1016 and D0 keeps its zero.
    run(0x1006);   // the second entry: only the code from there runs
    EXPECT_EQ(cpu.d_regs[0], 0u);
    EXPECT_EQ(cpu.d_regs[1], 2u);
    EXPECT_EQ(cpu.pc, exit_target);
    EXPECT_EQ(cpu.native_insns, 2u);
    EXPECT_EQ(cpu.cycles, start + 4 + exit_cost);

    // Without a fresh state the clock and D1 would carry over from the first half.
    SetUp();
    run(0x1000);   // a call at the end: A7 four lower, the return address high word first
    EXPECT_EQ(cpu.d_regs[0], 1u);
    EXPECT_EQ(cpu.a_regs[7], stack_top - 4);
    EXPECT_EQ(mem_read16(stack_top - 4), 0x0000);
    EXPECT_EQ(mem_read16(stack_top - 2), 0x1006);
    EXPECT_EQ(cpu.pc, 0x7000u);
    EXPECT_EQ(cpu.cycles, start + 4 + 18);
}

TEST_F(Contract, AddressesThatAreNoEntryEndTheProcess) {
    // B + 2, B + 1 and B with bit 24 set: the entry check compares all 32 bits.
    for (uint32_t bad : {0x1008u, 0x1007u, 0x01001006u}) {
        char want[96];
        // EXPECT_DEATH takes a regular expression, so the dollar sign is escaped. The width of six
        // is a minimum: 0x1008 prints as 001008, 0x01001006 as 1001006.
        snprintf(want, sizeof want,
                 "fatal: recompiled routine entered at \\$%06X, which it does not contain", bad);
        // The statement runs in a child process, so the bad pc and the exit do not reach this one.
        EXPECT_DEATH(
            {
                cpu.pc = bad;
                routine_at(0x1006)();
            },
            want);
    }
}

// The budget is compared only at the backward branch, after the whole turn is paid for. In the
// first case the clock is 1014 after one turn, below the target of 1025, and 1028 after two, so
// the routine returns with pc on the loop's start, ready to be entered again.
TEST_F(Contract, LoopsReturnAtTheirBackwardBranchOnceTheBudgetIsSpent) {
    struct {
        uint32_t d7;
        int64_t target;
        uint32_t pc, d7_after, d0_after;
        uint64_t insns;
        int64_t cycles;
        const char* shows;
    } cases[] = {
        {5, start + 25, 0x1100, 3, 2, 4, start + 28,
         "two turns of addq (4) and dbf (10): the budget is spent at the second dbf"},
        {5, start - 1, 0x1100, 4, 1, 2, start + 14,
         "entered past the target: one turn, then out at the backward branch"},
        {0, 1'000'000, 0x4321, 0xFFFF, 1, 3, start + 4 + 14 + 16,
         "the count expires (14) and falls through to the RTS without a check"},
    };
    for (auto& c : cases) {
        SetUp();
        // DBF counts in the low word alone. The 1 in the upper word shows it: from 0x00010000 the
        // count goes to 0x0001FFFF, with no borrow.
        cpu.d_regs[7] = 0x00010000 | c.d7;
        cpu.cycle_target = c.target;
        // A return address of 0x00004321 laid out by hand, high word first. Only the last case
        // gets as far as the RTS that pops it.
        cpu.a_regs[7] = stack_top - 4;
        mem_write16(stack_top - 4, 0);
        mem_write16(stack_top - 2, 0x4321);
        run(0x1100);
        EXPECT_EQ(cpu.pc, c.pc) << c.shows;
        EXPECT_EQ(cpu.d_regs[7], 0x00010000 | c.d7_after) << c.shows << ": the upper word stays";
        EXPECT_EQ(cpu.d_regs[0], c.d0_after) << c.shows;
        EXPECT_EQ(cpu.native_insns, c.insns) << c.shows;
        EXPECT_EQ(cpu.cycles, c.cycles) << c.shows;
    }
}

TEST_F(Contract, AnIdleBranchToItselfRunsInPlace) {
    // Each turn costs 10, so the clock passes 1010, 1020 and 1030 and first reaches the target of
    // 1035 at 1040, after four turns.
    cpu.cycle_target = start + 35;
    run(0x1200);
    EXPECT_EQ(cpu.pc, 0x1200u);
    EXPECT_EQ(cpu.native_insns, 4u);
    EXPECT_EQ(cpu.cycles, start + 40);
}

TEST_F(Contract, FlagsOverwrittenInALoopAreTheLastOnes) {
    // 0xFE plus 4 is 0x102: the byte left is 0x02, and the ninth bit is the carry expected below.
    cpu.d_regs[1] = 0xFE;
    cpu.d_regs[5] = 6;
    cpu.cycle_target = start + 1;
    run(0x2200);   // CMPI.W (8), ADDQ.B (4), BRA.S (10): one turn
    EXPECT_EQ(cpu.pc, 0x2200u);
    EXPECT_EQ(cpu.d_regs[1], 0x02u);
    EXPECT_EQ(cpu.flag_c, 1) << "ADDQ.B's carry, not CMPI's";
    EXPECT_EQ(cpu.flag_z, 0);
    EXPECT_EQ(cpu.cycles, start + 22);
}

TEST_F(Contract, TransfersThatLeave) {
    cpu.a_regs[0] = 0x01012345;   // odd, with an upper byte: stored whole
    run(0x1300);
    EXPECT_EQ(cpu.pc, 0x01012345u);
    EXPECT_EQ(cpu.cycles, start + 8);

    SetUp();
    run(0x1400);
    EXPECT_EQ(cpu.a_regs[7], stack_top - 4);
    EXPECT_EQ(mem_read32(stack_top - 4), 0x1404u);
    EXPECT_EQ(cpu.pc, 0x7000u);
    EXPECT_EQ(cpu.cycles, start + 18);

    SetUp();
    // ADD.W D0,D0 then JMP (0,PC,D0.W): $8002 after the addition is a negative index.
    cpu.d_regs[0] = 0x4001;
    // 0x4001 doubled is 0x8002, which as a signed word is -0x7FFE. Added to the extension word's
    // address 0x1D04 it wraps to 0xFFFF9D06, and pc must hold all 32 bits of that.
    run(0x1D00);
    EXPECT_EQ(cpu.pc, 0x1D04u - 0x7FFEu);
    EXPECT_EQ(cpu.cycles, start + 4 + 14);
}

TEST_F(Contract, ReturnFromExceptionToUserMode) {
    // The frame is six bytes: the status register word, then the return address as a long. A zero
    // status word clears both S and the mask.
    uint32_t s = stack_top - 6;
    cpu.a_regs[7] = s;
    put16(s, 0x0000);
    put16(s + 2, 0x0000);
    put16(s + 4, 0x1234);
    cpu.int_mask = 7;
    run(0x1500);
    EXPECT_EQ(cpu.pc, 0x1234u);
    // The supervisor pointer is stored after the six bytes are popped, so it is back at stack_top,
    // while A7 takes the user pointer.
    EXPECT_EQ(cpu.other_sp, s + 6);
    EXPECT_EQ(cpu.a_regs[7], user_stack);
    EXPECT_EQ(cpu.flag_s, 0);
    EXPECT_EQ(cpu.int_mask, 0);
    EXPECT_EQ(cpu.cycles, start + 20);
}

// One instruction runs and the routine returns with pc on the next, so its caller has control as
// soon as the mask has changed.
TEST_F(Contract, StatusRegisterWritesLeaveAtTheNextInstruction) {
    struct {
        uint32_t entry;
        uint8_t mask_before, mask_after;
        uint32_t pc;
    } cases[] = {
        {0x1600, 7, 0, 0x1604},   // MOVE #$2000,SR: the NOP after it is run by the dispatcher
        {0x1610, 0, 7, 0x1614},   // ORI #$0700,SR
        {0x1620, 7, 0, 0x1624},   // ANDI #$F8FF,SR
    };
    for (auto& c : cases) {
        SetUp();
        cpu.int_mask = c.mask_before;
        run(c.entry);
        EXPECT_EQ(cpu.int_mask, c.mask_after) << std::hex << c.entry;
        EXPECT_EQ(cpu.pc, c.pc) << std::hex << c.entry;
        EXPECT_EQ(cpu.flag_s, 1) << std::hex << c.entry;
        EXPECT_EQ(cpu.native_insns, 1u) << std::hex << c.entry;
    }

    SetUp();
    // Only the low byte counts: 0x15 sets X, Z and C and leaves N and V clear.
    cpu.d_regs[0] = 0xFF15;   // MOVE D0,CCR stays in the routine
    run(0x1700);
    EXPECT_EQ(cpu.flag_x, 1);
    EXPECT_EQ(cpu.flag_n, 0);
    EXPECT_EQ(cpu.flag_z, 1);
    EXPECT_EQ(cpu.flag_v, 0);
    EXPECT_EQ(cpu.flag_c, 1);
    EXPECT_EQ(cpu.native_insns, 3u);
    EXPECT_EQ(cpu.pc, exit_target);
}

TEST_F(Contract, ExceptionsRaisedByInstructions) {
    // clang-format off
    struct {
        uint32_t entry;
        uint32_t handler, pushed;
        int64_t own;      // cycles before the exception entry's 34
        uint64_t insns;
        uint16_t ccr;     // the flags in the frame
        const char* shows;
    } cases[] = {
        {0x1800, 0x900B, 0x1800, 4, 1, 0x00, "a line-1111 word: 4, then vector 11 with its own address"},
        {0x1900, 0x9004, 0x1904, 10, 2, 0x00, "a word that is no instruction, reached by a branch: 10 + 0"},
        {0x1A00, 0x9005, 0x1A02, 144, 1, 0x00, "DIVU (A5) by zero: the whole division time first"},
        {0x1B00, 0x9006, 0x1B04, 18, 1, 0x08, "CHK out of bounds below 0: N set, Z, V, C clear; 10 + 8"},
        {0x1C00, 0x902B, 0x1C02, 4, 1, 0x00, "TRAP #11: vector 43 with the next address"},
    };
    // clang-format on
    for (auto& c : cases) {
        SetUp();
        cpu.a_regs[5] = 0x100100;   // a zero divisor
        cpu.a_regs[2] = 0x100200;
        put16(0x100204, 10);          // the bound of CHK
        // CHK compares the low word, 0xFFFD, so the 0xABCD above it must not matter.
        cpu.d_regs[1] = 0xABCDFFFD;   // -3
        cpu.d_regs[4] = 0x12345678;
        run(c.entry);
        EXPECT_EQ(cpu.pc, c.handler) << c.shows;
        // For the division this is 1000 + 144 + 34 = 1178.
        EXPECT_EQ(cpu.cycles, start + c.own + exception_entry_cycles) << c.shows;
        EXPECT_EQ(cpu.native_insns, c.insns) << c.shows;
        // The frame has the status word at A7 and the return address two bytes above it, at
        // stack_top - 4. For CHK the status word is 0x2700 with N, 0x2708.
        EXPECT_EQ(cpu.a_regs[7], stack_top - 6) << c.shows;
        EXPECT_EQ(mem_read32(stack_top - 4), c.pushed) << c.shows;
        EXPECT_EQ(cpu.d_regs[4], 0x12345678u) << c.shows;
        EXPECT_EQ(mem_read16(stack_top - 6), 0x2700 | c.ccr) << c.shows;
    }
}

TEST_F(Contract, ADeviceSeesTheInstructionsBegunAndNoLaterOnes) {
    watchdog_deadline = 0;
    run(0x2300);
    // The deadline counts from the clock at the end of the writing instruction, 1020. The 4 + 4 +
    // 12 cycles that follow show up in the final clock of 1040 but not here.
    EXPECT_EQ(watchdog_deadline, start + 4 + 16 + watchdog_period);
    EXPECT_EQ(cpu.cycles, start + 4 + 16 + 4 + 4 + exit_cost);
    EXPECT_EQ(cpu.native_insns, 5u);
}

TEST_F(Contract, OddWordsAndLongsAcrossPages) {
    work_ram[0] = 0xAB;
    work_ram[1] = 0xCD;
    // The last word of work RAM, which supplies the high half of the long; its low half wraps
    // round to the first word, 0xABCD.
    work_ram[0xFFFE] = 0x12;
    work_ram[0xFFFF] = 0x34;
    run(0x1E00);
    EXPECT_EQ(cpu.d_regs[0], 0xABCDu) << "the word at the even address below";
    EXPECT_EQ(cpu.d_regs[1], 0x1234ABCDu) << "the low word from page $11, work RAM's mirror";
}

TEST_F(Contract, CostsTheTranslationFixes) {
    struct {
        uint32_t entry;
        int64_t cycles;
        bool zero;
        const char* shows;
    } cases[] = {
        {0x2000, 20, false, "SMI D0 adds 4 and BTST #3,d16(A5) 16"},
        {0x2020, 4, false, "ADDQ #4,A4: 4"},
        {0x2040, 8, false, "SUBQ #5,A6: 8"},
        {0x2060, 20, false, "TAS -(A2): 14 + 6"},
        {0x2080, 46, false, "MULS.W $0500.W,D7: 38 + 8 whatever the operands"},
        {0x20A0, 148, false, "DIVU.W 2(A0),D5: 140 + 8"},
        {0x20C0, 14, true, "DBEQ with its condition true: 14"},
        {0x20E0, 16, false, "ANDI.L #imm,Dn: 16"},
        {0x2100, 6, false, "LSL.W by a count register holding 64: count 0"},
        {0x2120, 16, false, "BEQ.W not taken: 12, then a NOP"},
        {0x2120, 10, true, "BEQ.W taken: 10"},
    };
    for (auto& c : cases) {
        SetUp();
        // One register setup serves all the cases: each picks out the registers its own
        // instruction uses.
        cpu.a_regs[5] = 0x100000;
        cpu.a_regs[2] = 0x100010;
        cpu.a_regs[0] = 0x100100;
        // The divisor at 2(A0): it must not be zero, or DIVU would leave through its exception
        // instead of reaching exit_target.
        put16(0x100102, 3);
        cpu.d_regs[5] = 100;
        // A shift count is taken modulo 64, so 64 shifts by nothing and costs only the base 6.
        cpu.d_regs[2] = 64;
        cpu.d_regs[6] = 5;
        cpu.flag_z = c.zero;
        // Makes the condition of SMI true.
        cpu.flag_n = 1;
        run(c.entry);
        EXPECT_EQ(cpu.pc, exit_target) << c.shows;
        // The closing JMP is taken off, so the table holds the cost of the tested code alone:
        // BEQ.W not taken and its NOP leave 12 + 4 = 16.
        EXPECT_EQ(cpu.cycles - start - exit_cost, c.cycles) << c.shows;
    }
}

}   // namespace
