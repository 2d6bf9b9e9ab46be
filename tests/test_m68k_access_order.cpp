// The interpreter's bus accesses, instruction by instruction: the same accesses in the same
// order, sizes, addresses and written values that translated code makes, since verification
// compares the two lists record by record.
#include <gtest/gtest.h>

#include <vector>

#include "core/bus.h"
#include "tests/interp_fixture.h"

namespace {

using namespace interp_test;

constexpr uint8_t R = access_read, W = access_write;
constexpr uint32_t a0 = 0x100100, a1 = 0x100200, sp = 0x101000;

struct access_case {
    const char* instruction;
    std::initializer_list<uint16_t> words;
    std::vector<bus_access> expected;  // data accesses; the instruction fetches are left out
};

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
};

TEST(M68kAccessOrder, MatchesTheRecordedOrder) {
    for (const auto& c : access_cases) {
        SCOPED_TRACE(c.instruction);
        interp_machine m;
        cpu.flag_s = 1;
        cpu.int_mask = 7;
        cpu.pc = code;
        cpu.d_regs[0] = 0x11223344;
        cpu.d_regs[1] = 0x55667788;
        cpu.a_regs[0] = a0;
        cpu.a_regs[1] = a1;
        cpu.a_regs[2] = 0xA2A20002;
        cpu.a_regs[7] = sp;
        // Each word around A0 and A1 holds the low word of its own address.
        for (uint32_t a = 0x1000F0; a < 0x100210; a += 2) m.words_at(a, {uint16_t(a)});
        m.words_at(code, c.words);

        bus_record_begin();
        m.step();
        const bus_access* log;
        uint64_t n = bus_record_end(&log);
        std::vector<bus_access> data;
        for (uint64_t i = 0; i < n; i++)
            if (log[i].address < code || log[i].address >= code + 0x20) data.push_back(log[i]);
        ASSERT_EQ(data.size(), c.expected.size());
        for (size_t i = 0; i < data.size(); i++) {
            EXPECT_EQ(data[i].kind, c.expected[i].kind) << i;
            EXPECT_EQ(data[i].size, c.expected[i].size) << i;
            EXPECT_EQ(data[i].address, c.expected[i].address) << std::hex << i;
            EXPECT_EQ(data[i].value, c.expected[i].value) << std::hex << i;
        }
    }
}

}  // namespace
