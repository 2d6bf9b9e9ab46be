// Interpreter behaviour that the single-instruction vectors cannot pin down on their own: the
// flags the interpreter fixes where the processor leaves them undefined (translated code sets
// them the same way), the mended division results, and the exception frames.
#include <gtest/gtest.h>

#include "tests/interp_fixture.h"

namespace {

using namespace interp_test;

constexpr uint32_t vector_handler = 0x000700;
constexpr uint16_t sr_x = 0x10, sr_n = 0x08, sr_z = 0x04, sr_v = 0x02, sr_c = 0x01;
constexpr uint16_t ccr_mask = 0x1F;

struct run_result {
    uint32_t d1, pc;
    uint16_t ccr;
    int cycles;
};

// Run one instruction in supervisor mode with D0, D1 and the flags given; every vector
// points at vector_handler.
run_result run_one(std::initializer_list<uint16_t> words, uint32_t d0, uint32_t d1, uint16_t ccr) {
    interp_machine m;
    for (uint32_t v = 2; v < 64; v++) m.long_at(v * 4, vector_handler);
    m.words_at(code, words);
    cpu.flag_s = 1;
    cpu.int_mask = 7;
    cpu.a_regs[7] = supervisor_stack;
    cpu.pc = code;
    cpu.d_regs[0] = d0;
    cpu.d_regs[1] = d1;
    cpu.flag_x = (ccr >> 4) & 1;
    cpu.flag_n = (ccr >> 3) & 1;
    cpu.flag_z = (ccr >> 2) & 1;
    cpu.flag_v = (ccr >> 1) & 1;
    cpu.flag_c = ccr & 1;
    int cycles = m.step();
    return {cpu.d_regs[1], cpu.pc, uint16_t(cpu_sr_image(cpu) & ccr_mask), cycles};
}

TEST(M68kInterp, DivisionAndChkFlags) {
    const uint16_t divu = 0x82C0, divs = 0x83C0, chk = 0x4380;   // DIVU/DIVS D0,D1; CHK D0,D1
    struct {
        const char* shows;
        uint16_t opcode;
        uint32_t d0, d1;
        uint16_t ccr_in;
        uint32_t d1_out, pc_out;
        uint16_t ccr_out;
        int cycles;
    } cases[] = {
        {"DIVU overflow: V set, C cleared, N Z X kept, register kept", divu, 1, 0x00100000,
         sr_x | sr_n | sr_c, 0x00100000, code + 2, sr_x | sr_n | sr_v, 10},
        {"DIVU", divu, 7, 100, sr_x | sr_c, 2u << 16 | 14, code + 2, sr_x, 0},
        {"DIVS $80000000 by -1 overflows", divs, 0xFFFF, 0x80000000, sr_z, 0x80000000, code + 2,
         sr_z | sr_v, 18},
        {"DIVS -7 by 2: remainder -1, quotient -3", divs, 2, uint32_t(-7), 0, 0xFFFFFFFD, code + 2,
         sr_n, 0},
        {"zero divide: C cleared, N Z V kept, trap with the next PC", divu, 0, 1234,
         sr_n | sr_v | sr_c, 1234, vector_handler, sr_n | sr_v, 38},
        {"CHK within bounds: Z from Dn, V and C cleared, N kept", chk, 100, 0, sr_n | sr_v | sr_c,
         0, code + 2, sr_n | sr_z, 10},
        {"CHK below 0: N set, trap", chk, 100, 0xFFFF, sr_z, 0xFFFF, vector_handler, sr_n, 40},
        {"CHK above the bound: N cleared, trap", chk, 100, 101, sr_n, 101, vector_handler, 0, 38},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        run_result r = run_one({c.opcode}, c.d0, c.d1, c.ccr_in);
        EXPECT_EQ(r.d1, c.d1_out);
        EXPECT_EQ(r.pc, c.pc_out);
        EXPECT_EQ(r.ccr, c.ccr_out);
        if (c.cycles) { EXPECT_EQ(r.cycles, c.cycles); }
    }
}

TEST(M68kInterp, ExceptionFramesAndTimes) {
    struct {
        const char* shows;
        std::initializer_list<uint16_t> words;
        bool user;
        uint32_t pushed;
        int cycles;
    } cases[] = {
        {"an illegal word stacks its own address", {0x4AFC}, false, code, 34},
        {"a line-1010 word stacks its own address", {0xA000}, false, code, 34},
        {"a line-1111 word stacks its own address", {0xF000}, false, code, 34},
        {"TRAP stacks the next address", {0x4E41}, false, code + 2, 34},
        {"TRAPV with V set", {0x4E76}, false, code + 2, 34},
        {"MOVE to SR in user mode is a privilege violation", {0x46FC, 0x2700}, true, code, 34},
        {"STOP in user mode is a privilege violation", {0x4E72, 0x2700}, true, code, 34},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        interp_machine m;
        for (uint32_t v = 2; v < 64; v++) m.long_at(v * 4, vector_handler);
        m.words_at(code, c.words);
        cpu.flag_s = c.user ? 0 : 1;
        cpu.flag_v = 1;
        cpu.flag_t = 1;
        cpu.a_regs[7] = c.user ? user_stack : supervisor_stack;
        cpu.other_sp = c.user ? supervisor_stack : user_stack;
        cpu.pc = code;
        uint16_t sr_before = cpu_sr_image(cpu);
        EXPECT_EQ(m.step(), c.cycles);
        EXPECT_EQ(cpu.pc, vector_handler);
        EXPECT_EQ(cpu.flag_s, 1);
        EXPECT_EQ(cpu.flag_t, 0);
        EXPECT_EQ(cpu.a_regs[7], supervisor_stack - 6);
        EXPECT_EQ(mem_read16(supervisor_stack - 6), sr_before);
        EXPECT_EQ(mem_read32(supervisor_stack - 4), c.pushed);
    }
}

TEST(M68kInterp, DataDependentMultiplyTimes) {
    // MULU: 38 + 2 per set bit; MULS: 38 + 2 per 01/10 pair with a 0 below bit 0.
    struct {
        uint16_t opcode;
        uint32_t d0;
        int cycles;
    } cases[] = {
        {0xC2C0, 0x0000, 38}, {0xC2C0, 0xFFFF, 70}, {0xC2C0, 0x5555, 54},
        {0xC3C0, 0x0000, 38}, {0xC3C0, 0xFFFF, 40}, {0xC3C0, 0x5555, 70},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run_one({c.opcode}, c.d0, 3, 0).cycles, c.cycles) << std::hex << c.d0;
}

}   // namespace

namespace {

// Instruction words are read in place within a 64 KB block; at the end of a block, at an
// odd PC or in a missing page they take the ordinary path, word by word.
TEST(M68kInterp, FetchesAtBlockEndsOddAndMissingAddresses) {
    interp_machine m;
    for (uint32_t v = 2; v < 64; v++) m.long_at(v * 4, vector_handler);
    cpu.flag_s = 1;
    cpu.int_mask = 7;
    cpu.a_regs[7] = supervisor_stack;

    // MOVE.L #$11223344,D0 at $10FFFC: the immediate's low word lies in page $11.
    m.words_at(0x10FFFC, {0x203C, 0x1122});
    m.words_at(0x110000, {0x3344, 0x4E71});
    cpu.pc = 0x10FFFC;
    EXPECT_EQ(m.step(2), 12 + 4);
    EXPECT_EQ(cpu.d_regs[0], 0x11223344u);
    EXPECT_EQ(cpu.pc, 0x110004u);

    // An odd PC runs the word at the even address below and keeps counting from the odd one.
    m.words_at(code, {0x7005, 0x4E71});   // MOVEQ #5,D0; NOP
    cpu.pc = code + 1;
    m.step(1);
    EXPECT_EQ(cpu.d_regs[0], 5u);
    EXPECT_EQ(cpu.pc, code + 3);

    // A missing page reads all ones: a line-1111 word, stacking its own address.
    cpu.pc = 0x800000;
    m.step(1);
    EXPECT_EQ(cpu.pc, vector_handler);
    EXPECT_EQ(mem_read32(cpu.a_regs[7] + 2), 0x800000u);
}

// A long data access is served whole inside a page; one whose words lie in two pages takes
// each word through its own page, and a half in a missing page goes to the bus (unmapped
// space reads all ones and ignores writes).
TEST(M68kInterp, LongDataAccessesAtPageEnds) {
    const uint16_t load = 0x2010, store = 0x2280,
                   store_predec = 0x2300;   // MOVE.L (A0),D0; D0,(A1); D0,-(A1)
    struct {
        const char* shows;
        uint16_t opcode;
        uint32_t a;            // A0 for the load, A1 for the stores
        uint32_t d0_out;       // the load's result
        uint32_t written_at;   // the stores: where the long lands (0: nothing to check)
    } cases[] = {
        {"load, last whole long of a page", load, 0x10FFFC, 0xFCFDFEFF, 0},
        {"load across pages $10 and $11", load, 0x10FFFE, 0xFEFF0001, 0},
        {"load at an odd address: the even address below", load, 0x10FFFD, 0xFCFDFEFF, 0},
        {"load with its low word in a missing page", load, 0x11FFFE, 0xFEFFFFFF, 0},
        {"store across pages", store, 0x10FFFE, 0, 0x10FFFE},
        {"store, last whole long of a page", store, 0x10FFFC, 0, 0x10FFFC},
        {"store through -(An) across pages", store_predec, 0x110002, 0, 0x10FFFE},
        {"store through -(An), low word in a missing page", store_predec, 0x120002, 0, 0x11FFFE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        interp_machine m;
        // Each byte around the ends of pages $10 and $11 holds the low byte of its address.
        for (uint32_t a : {0x10FFF8u, 0x11FFF8u})
            for (uint32_t k = 0; k < 16; k++) mem_write8(a + k, uint8_t(a + k));
        m.words_at(code, {c.opcode});
        cpu.flag_s = 1;
        cpu.int_mask = 7;
        cpu.pc = code;
        cpu.d_regs[0] = 0xA1B2C3D4;
        cpu.a_regs[0] = cpu.a_regs[1] = c.a;
        m.step();
        if (c.opcode == load) { EXPECT_EQ(cpu.d_regs[0], c.d0_out); }
        if (c.written_at) {
            const uint8_t want[4] = {0xA1, 0xB2, 0xC3, 0xD4};
            for (uint32_t k = 0; k < 4; k++) {
                uint32_t a = c.written_at + k;
                uint8_t expect = cpu.read_pages[a >> 16] ? want[k] : 0xFF;
                EXPECT_EQ(mem_read8(a), expect) << std::hex << a;
            }
            // The bytes next to the long are untouched.
            EXPECT_EQ(mem_read8(c.written_at - 1), uint8_t(c.written_at - 1));
        }
    }
}

// Within one run of many instructions, the code read in place follows every change of
// block: a jump into another page, running on over a page's end, a call and return into
// page 0, and a pc that counts past $FFFFFFFF to 0.
TEST(M68kInterp, CodeFollowsJumpsAndBlockEndsWithinOneRun) {
    interp_machine m;
    uint8_t page_ff[0x10000] = {};
    cpu.read_pages[0xFF] = cpu.write_pages[0xFF] = page_ff;
    m.words_at(code, {0x7001, 0x4EF9, 0x0010, 0xFFF0});   // MOVEQ #1,D0; JMP $10FFF0
    for (uint32_t a = 0x10FFF0; a < 0x110000; a += 2) m.words_at(a, {0x4E71});   // NOPs
    m.words_at(0x110000, {0x7202, 0x4EB9, 0x0000, 0x0500,   // MOVEQ #2,D1; JSR $500
                          0x4EF9, 0xFFFF, 0xFFF6});         // JMP $FFFFFFF6
    m.words_at(0x000500, {0x5280, 0x4E75});                 // ADDQ.L #1,D0; RTS
    // MOVE.L #$12345678,$100000: ten bytes ending at $FFFFFFFF; pc then counts on to 0.
    m.words_at(0xFFFFF6, {0x23FC, 0x1234, 0x5678, 0x0010, 0x0000});
    m.words_at(0x000000, {0x7405, 0x4E72, 0x2700});   // MOVEQ #5,D2; STOP #$2700
    cpu.flag_s = 1;
    cpu.int_mask = 7;
    cpu.a_regs[7] = supervisor_stack;
    cpu.pc = code;

    interp_sync_to();
    m68k_execute(10000);
    interp_sync_from();
    EXPECT_EQ(cpu.stopped, 1);
    EXPECT_EQ(cpu.pc, 6u);
    EXPECT_EQ(cpu.d_regs[0], 2u);
    EXPECT_EQ(cpu.d_regs[1], 2u);
    EXPECT_EQ(cpu.d_regs[2], 5u);
    EXPECT_EQ(mem_read32(0x100000), 0x12345678u);
}

}   // namespace
