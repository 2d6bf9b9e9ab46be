// The interpreter's bus accesses, instruction by instruction: the same accesses in the same
// order, sizes, addresses and written values that translated code makes, since verification
// compares the two lists record by record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/bus.h"
#include "core/interp_bridge.h"
#include "core/verify.h"
#include "tests/interp_fixture.h"

namespace {

using namespace interp_test;

constexpr uint8_t R = access_read, W = access_write;
// The bases are 0x100 or more apart, so the few bytes each case steps above or below one register
// never reach another's data. An address in an expected list therefore tells which operand was
// accessed: a1 - 2 can only come from A1.
constexpr uint32_t a0 = 0x100100, a1 = 0x100200, sp = 0x101000;

// One instruction and the records it must leave. A long access is listed as two entries of size 2,
// because the order of its halves is part of what is checked; a byte access is one entry of size
// 1.
struct access_case {
    const char* instruction;
    // The opcode word comes first, then its extension words, stored from code upward. An
    // initializer_list only refers to its elements, so copying an access_case does not copy the
    // words; the loops below take each case by reference.
    std::initializer_list<uint16_t> words;
    std::vector<bus_access> expected;   // data accesses; the instruction fetches are left out
};

// clang-format off
const access_case access_cases[] = {
    {"MOVE.L D0,-(A1): low word first", {0x2300},
     {{W, 2, a1 - 2, 0x3344}, {W, 2, a1 - 4, 0x1122}}},
    {"MOVE.L D0,(A1): high word first", {0x2280},
     {{W, 2, a1, 0x1122}, {W, 2, a1 + 2, 0x3344}}},
    {"MOVE.W (A0),(A1): source read, destination only written", {0x3290},
     {{R, 2, a0, 0x0100}, {W, 2, a1, 0x0100}}},
    {"MOVEM.L D0/A2,-(A7): each long low word first, highest register first", {0x48E7, 0x8020},
     {{W, 2, sp - 2, 0x0002}, {W, 2, sp - 4, 0xA2A2}, {W, 2, sp - 6, 0x3344}, {W, 2, sp - 8, 0x1122}}},
    {"MOVEM.L D0/D1,(A1): each long high word first, D0 first", {0x48D1, 0x0003},
     {{W, 2, a1, 0x1122}, {W, 2, a1 + 2, 0x3344}, {W, 2, a1 + 4, 0x5566}, {W, 2, a1 + 6, 0x7788}}},
    {"MOVEM.W (A0)+,D0/D1", {0x4C98, 0x0003}, {{R, 2, a0, 0x0100}, {R, 2, a0 + 2, 0x0102}}},
    {"ADDQ.W #1,(A0): read then write the same address", {0x5250},
     {{R, 2, a0, 0x0100}, {W, 2, a0, 0x0101}}},
    {"ADDX.L -(A0),-(A1): long reads and the long write high word first", {0xD388},
     {{R, 2, a0 - 4, 0x00FC}, {R, 2, a0 - 2, 0x00FE}, {R, 2, a1 - 4, 0x01FC}, {R, 2, a1 - 2, 0x01FE},
      {W, 2, a1 - 4, 0x02F8}, {W, 2, a1 - 2, 0x02FC}}},
    {"CLR.W (A1): no read", {0x4251}, {{W, 2, a1, 0x0000}}},
    {"ST (A1): no read", {0x50D1}, {{W, 1, a1, 0xFF}}},
    {"MOVE.B D0,-(A7): byte at the even address two below", {0x1F00}, {{W, 1, sp - 2, 0x44}}},
    {"ABCD -(A0),-(A1): source byte, destination byte, result", {0xC308},
     {{R, 1, a0 - 1, 0xFE}, {R, 1, a1 - 1, 0xFE}, {W, 1, a1 - 1, 0x62}}},
    {"CHK.W (A0),D2 within bounds: one read of the bound", {0x4590}, {{R, 2, a0, 0x0100}}},
    {"DIVU.W (A0),D1: one read of the divisor", {0x82D0}, {{R, 2, a0, 0x0100}}},
    {"TRAP #0: PC high, PC low, SR, then the vector", {0x4E40},
     {{W, 2, sp - 4, 0x0000}, {W, 2, sp - 2, 0x0402}, {W, 2, sp - 6, 0x2700},
      {R, 2, 0x80, 0x0000}, {R, 2, 0x82, 0x0000}}},
    {"RTS: the long at A7, high word first", {0x4E75}, {{R, 2, sp, 0x0000}, {R, 2, sp + 2, 0x0000}}},
    {"BSR: the return address, high word first", {0x6100, 0x0010},
     {{W, 2, sp - 4, 0x0000}, {W, 2, sp - 2, 0x0404}}},
    {"MOVE.L -(A0),-(A1): source long high word first, destination low word first", {0x2320},
     {{R, 2, a0 - 4, 0x00FC}, {R, 2, a0 - 2, 0x00FE}, {W, 2, a1 - 2, 0x00FE}, {W, 2, a1 - 4, 0x00FC}}},
    {"MOVE.L D0,-(A2) two bytes above a page boundary: the upper page's word first", {0x2500},
     {{W, 2, 0xA20000, 0x3344}, {W, 2, 0xA1FFFE, 0x1122}}},
    {"MOVEM.W D0/D1,-(A1): D1 first, one word each", {0x48A1, 0xC000},
     {{W, 2, a1 - 2, 0x7788}, {W, 2, a1 - 4, 0x3344}}},
    {"MOVEM.L (A0)+,D1/A0: D1 then A0, each long high word first", {0x4CD8, 0x0102},
     {{R, 2, a0, 0x0100}, {R, 2, a0 + 2, 0x0102}, {R, 2, a0 + 4, 0x0104}, {R, 2, a0 + 6, 0x0106}}},
    {"MOVEP.L D0,0(A1): four bytes, most significant first", {0x01C9, 0x0000},
     {{W, 1, a1, 0x11}, {W, 1, a1 + 2, 0x22}, {W, 1, a1 + 4, 0x33}, {W, 1, a1 + 6, 0x44}}},
    {"MOVEP.W 0(A0),D2: bytes at every other address", {0x0508, 0x0000},
     {{R, 1, a0, 0x01}, {R, 1, a0 + 2, 0x01}}},
    {"CLR.L (A1): two word writes, high word first, no read", {0x4291},
     {{W, 2, a1, 0x0000}, {W, 2, a1 + 2, 0x0000}}},
    {"TST.B (A0): the read is made", {0x4A10}, {{R, 1, a0, 0x01}}},
    {"NEG.L (A1): long read then long write, high words first", {0x4491},
     {{R, 2, a1, 0x0200}, {R, 2, a1 + 2, 0x0202}, {W, 2, a1, 0xFDFF}, {W, 2, a1 + 2, 0xFDFE}}},
    {"SUBX.W -(A0),-(A1): source, destination, result", {0x9348},
     {{R, 2, a0 - 2, 0x00FE}, {R, 2, a1 - 2, 0x01FE}, {W, 2, a1 - 2, 0x0100}}},
    {"CMPM.W (A0)+,(A1)+: source then destination, nothing written", {0xB348},
     {{R, 2, a0, 0x0100}, {R, 2, a1, 0x0200}}},
    {"BCHG #1,(A1): read then write the byte", {0x0851, 0x0001}, {{R, 1, a1, 0x02}, {W, 1, a1, 0x00}}},
    {"LSL.W (A0): one word read and written", {0xE3D0}, {{R, 2, a0, 0x0100}, {W, 2, a0, 0x0200}}},
    {"NBCD (A1): read then write the byte", {0x4811}, {{R, 1, a1, 0x02}, {W, 1, a1, 0x98}}},
    {"TAS (A1): read then write the same byte", {0x4AD1}, {{R, 1, a1, 0x02}, {W, 1, a1, 0x82}}},
    {"LINK A2,#-8: A2 pushed high word first", {0x4E52, 0xFFF8},
     {{W, 2, sp - 4, 0xA2A2}, {W, 2, sp - 2, 0x0002}}},
    {"UNLK A0: the long at A0, high word first", {0x4E58}, {{R, 2, a0, 0x0100}, {R, 2, a0 + 2, 0x0102}}},
    {"PEA (A0): the address pushed high word first", {0x4850},
     {{W, 2, sp - 4, 0x0010}, {W, 2, sp - 2, 0x0100}}},
    {"JSR (A0): the return address, high word first", {0x4E90},
     {{W, 2, sp - 4, 0x0000}, {W, 2, sp - 2, 0x0402}}},
    {"RTE: SR, then the PC high and low words", {0x4E73},
     {{R, 2, sp, 0x0000}, {R, 2, sp + 2, 0x0000}, {R, 2, sp + 4, 0x0000}}},
    {"RTR: CCR, then the PC high and low words", {0x4E77},
     {{R, 2, sp, 0x0000}, {R, 2, sp + 2, 0x0000}, {R, 2, sp + 4, 0x0000}}},
    {"MOVE (A0)+,SR: the word at the old A0", {0x46D8}, {{R, 2, a0, 0x0100}}},
    {"CHK.W (A0),D0 above the bound: the bound, then the frame with the next PC", {0x4190},
     {{R, 2, a0, 0x0100}, {W, 2, sp - 4, 0x0000}, {W, 2, sp - 2, 0x0402}, {W, 2, sp - 6, 0x2700},
      {R, 2, 0x18, 0x0000}, {R, 2, 0x1A, 0x0000}}},
    {"DIVU.W (A7),D1 by zero: the divisor, then the frame with the next PC", {0x82D7},
     {{R, 2, sp, 0x0000}, {W, 2, sp - 4, 0x0000}, {W, 2, sp - 2, 0x0402}, {W, 2, sp - 6, 0x2700},
      {R, 2, 0x14, 0x0000}, {R, 2, 0x16, 0x0000}}},
    {"ILLEGAL: the frame holds the word's own address", {0x4AFC},
     {{W, 2, sp - 4, 0x0000}, {W, 2, sp - 2, 0x0400}, {W, 2, sp - 6, 0x2700},
      {R, 2, 0x10, 0x0000}, {R, 2, 0x12, 0x0000}}},
};
// clang-format on

// The machine of each case: registers, the words around A0 and A1, the instruction at code.
void set_up(interp_machine& m, const access_case& c) {
    // Supervisor mode with mask 7 makes the status word 0x2000 + 0x0700 = 0x2700, the SR value
    // that the exception frames in the table expect.
    cpu.flag_s = 1;
    cpu.int_mask = 7;
    // Pushed return addresses follow from this start: a one-word TRAP stacks 0x0402, the two-word
    // BSR 0x0404, and ILLEGAL 0x0400 since it stacks its own address.
    cpu.pc = code;
    // All eight bytes of D0 and D1 differ, so a written value shows which part of which register
    // it came from. MOVEP.L, for example, must write 0x11, 0x22, 0x33, 0x44 in that order.
    cpu.d_regs[0] = 0x11223344;
    cpu.d_regs[1] = 0x55667788;
    cpu.a_regs[0] = a0;
    cpu.a_regs[1] = a1;
    // The top byte does not reach the 24-bit address bus: MOVE.L D0,-(A2) ends at 0xA1FFFE, with
    // its other word at 0xA20000. The register keeps all 32 bits, so LINK pushes 0xA2A2 and then
    // 0x0002.
    cpu.a_regs[2] = 0xA2A20002;
    // The stack lies above the address pattern written below, so the cases that read through A7,
    // such as RTS and RTE, expect zero words instead of address values.
    cpu.a_regs[7] = sp;
    // Each word around A0 and A1 holds the low word of its own address.
    for (uint32_t a = 0x1000F0; a < 0x100210; a += 2) m.words_at(a, {uint16_t(a)});
    m.words_at(code, c.words);
}

// One step of the case with every access recorded; the data accesses (not the instruction
// fetches) come back.
std::vector<bus_access> recorded_step(interp_machine& m) {
    // Recording brackets the step alone, so the words that set_up stored earlier are not part of
    // the log.
    bus_record_begin();
    m.step();
    const bus_access* log;
    uint64_t n = bus_record_end(&log);
    std::vector<bus_access> data;
    // Anything in the 0x20 bytes from code counts as a fetch and is dropped, so a case must keep
    // its operands out of that window. Vector reads such as 0x80 for TRAP #0 lie below it and stay
    // in the list.
    for (uint64_t i = 0; i < n; i++)
        if (log[i].address < code || log[i].address >= code + 0x20) data.push_back(log[i]);
    return data;
}

TEST(M68kAccessOrder, MatchesTheRecordedOrder) {
    for (const auto& c : access_cases) {
        SCOPED_TRACE(c.instruction);
        // set_up assigns only D0, D1, A0 to A2 and A7. A case that uses another register, as CHK.W
        // does with D2, depends on the value it has once the machine is built.
        interp_machine m;
        set_up(m, c);
        std::vector<bus_access> data = recorded_step(m);
        // A differing count ends the whole test here, before the loop could index past the shorter
        // list. The value checks below do not stop it, so one run can report several differences.
        ASSERT_EQ(data.size(), c.expected.size());
        for (size_t i = 0; i < data.size(); i++) {
            EXPECT_EQ(data[i].kind, c.expected[i].kind) << i;
            EXPECT_EQ(data[i].size, c.expected[i].size) << i;
            EXPECT_EQ(data[i].address, c.expected[i].address) << std::hex << i;
            EXPECT_EQ(data[i].value, c.expected[i].value) << std::hex << i;
        }
    }
}

// An interrupt taken as the interpreter is entered builds the same frame as an exception:
// PC high word, PC low word, SR, then the autovector; the handler's first word follows.
TEST(M68kAccessOrder, InterruptFrameAtEntry) {
    interp_machine m;
    // The case only supplies a valid machine. Its MOVE.L is not executed in this step: the frame
    // holds 0x0400, the address of that instruction, and the expected list has no write below A1.
    set_up(m, access_cases[0]);
    // This must follow set_up, which sets the mask to 7 and would hold off level 1. The stacked SR
    // is then 0x2000, the mask as it was before the interrupt.
    cpu.int_mask = 0;
    irq_pending = 1;   // level 1
    // The handler's first fetch stays in this list because handler_level_1 lies outside the window
    // that recorded_step filters out. Autovectors start at 24 + level, so level 1 reads its
    // address from 25 * 4 = 0x64.
    std::vector<bus_access> data = recorded_step(m);
    // clang-format off
    const bus_access expected[] = {{W, 2, sp - 4, 0x0000}, {W, 2, sp - 2, 0x0400}, {W, 2, sp - 6, 0x2000},
                                   {R, 2, 25 * 4, 0x0000}, {R, 2, 25 * 4 + 2, handler_level_1},
                                   {R, 2, handler_level_1, 0x4E71}};
    // clang-format on
    ASSERT_EQ(data.size(), std::size(expected));
    for (size_t i = 0; i < data.size(); i++) {
        EXPECT_EQ(data[i].kind, expected[i].kind) << i;
        EXPECT_EQ(data[i].address, expected[i].address) << std::hex << i;
        EXPECT_EQ(data[i].value, expected[i].value) << std::hex << i;
    }
    // Taking the interrupt raises the mask to its level, while the SR already on the stack keeps
    // the old mask of 0.
    EXPECT_EQ(cpu.int_mask, 1);
}

// A replay of the same step against the recorded accesses: every access is checked in the
// same order and matches, the registers end as in the recorded run, and memory is untouched.
TEST(M68kAccessOrder, ReplayChecksTheSameAccessesAndWritesNothing) {
    for (const auto& c : access_cases) {
        SCOPED_TRACE(c.instruction);
        interp_machine m;
        set_up(m, c);
        // The copy is taken between set_up and the step, so that the replay starts from the same
        // registers as the recorded run.
        cpu_state before = cpu;
        std::vector<bus_access> data = recorded_step(m);
        cpu_state after = cpu;

        // Only the registers go back; memory keeps what the recorded step wrote. In the ADDQ.W
        // case the word at A0 is already 0x0101, so the replay can match only if its read yields
        // the logged 0x0100.
        cpu = before;
        // The snapshots come after the recorded step, whose own writes would otherwise show up as
        // differences.
        std::vector<uint8_t> page0(m.page0, m.page0 + sizeof m.page0);
        std::vector<uint8_t> page10(m.page10, m.page10 + sizeof m.page10);
        // The log points into data, which must stay alive and unchanged in size until the replay
        // is over.
        native_log = data.data();
        native_log_count = data.size();
        // The cursor, the count and the failure flag outlive an iteration, so they are cleared for
        // each case before replaying is switched on.
        replay_cursor = 0;
        interp_access_count = 0;
        verify_failed = 0;
        replaying = 1;
        m.step();
        replaying = 0;

        EXPECT_EQ(verify_failed, 0) << verify_message;
        // A step that made too few accesses could match each one and still leave records unused;
        // the cursor has to reach the end of the log.
        EXPECT_EQ(replay_cursor, data.size());
        // The log has no instruction fetches, so this equality also requires that fetches are not
        // counted during a replay.
        EXPECT_EQ(interp_access_count, data.size());
        EXPECT_EQ(memcmp(cpu.d_regs, after.d_regs, sizeof after.d_regs), 0);
        EXPECT_EQ(memcmp(cpu.a_regs, after.a_regs, sizeof after.a_regs), 0);
        EXPECT_EQ(cpu.pc, after.pc);
        EXPECT_TRUE(std::equal(page0.begin(), page0.end(), m.page0));
        EXPECT_TRUE(std::equal(page10.begin(), page10.end(), m.page10));
        // data is destroyed at the end of this iteration, so the global pointer into it is cleared
        // first.
        native_log = nullptr;
        native_log_count = 0;
    }
}

}   // namespace
