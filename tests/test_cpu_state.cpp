// Status-register writes, exception entry and the processor reset.
#include <gtest/gtest.h>

#include "tests/machine_fixture.h"

// The four rows cross the old S bit with the new one: A7 and other_sp trade places only when S
// changes. In the second row $0015 has bit 13 clear, so a supervisor drops to user mode and A7
// becomes $2000; its bits 4 and 0 set X and C.
TEST(StatusRegister, SplitsAndSwapsStacks) {
    test_machine m;
    // clang-format off
    struct { uint8_t s_before; uint32_t sr; uint32_t a7_after, other_after; uint8_t mask, x, c; } cases[] = {
        {1, 0x2700, 0x1000, 0x2000, 7, 0, 0},   // S unchanged: no exchange
        {1, 0x0015, 0x2000, 0x1000, 0, 1, 1},   // to user mode: USP becomes A7
        {0, 0x2000, 0x2000, 0x1000, 0, 0, 0},   // to supervisor mode
        {1, 0x7F00 | 0xE0, 0x1000, 0x2000, 7, 0, 0},   // bits 14, 12, 11, 7-5 change nothing
    };
    // clang-format on
    for (auto& c : cases) {
        cpu.flag_s = c.s_before;
        cpu.a_regs[7] = 0x1000;
        cpu.other_sp = 0x2000;
        cpu_set_sr(c.sr);
        EXPECT_EQ(cpu.a_regs[7], c.a7_after) << std::hex << c.sr;
        EXPECT_EQ(cpu.other_sp, c.other_after);
        EXPECT_EQ(cpu.int_mask, c.mask);
        EXPECT_EQ(cpu.flag_x, c.x);
        EXPECT_EQ(cpu.flag_c, c.c);
        // $58E0 gathers bits 14, 12, 11 and 7-5, which must read back as zero even after the last
        // row wrote them as ones.
        EXPECT_EQ(cpu_sr_image(cpu) & 0x58E0, 0);
    }
}

// A frame takes six bytes, the status word below the long return address, so $10E000 - 6 =
// $10DFFA. With A7 odd the pointer still drops by six to $10DFFB, while the bus forces each word
// down to the even address.
TEST(ExceptionEntry, FramesFromBothModes) {
    struct {
        uint8_t s;
        uint32_t a7, other;
        uint32_t frame_at, a7_after, other_after;
    } cases[] = {
        {0, 0x10F000, 0x10E000, 0x10DFFA, 0x10DFFA, 0x10F000},   // user: on the supervisor stack
        {1, 0x10E000, 0x10F000, 0x10DFFA, 0x10DFFA, 0x10F000},   // supervisor: on A7
        {1, 0x10E001, 0x10F000, 0x10DFFA, 0x10DFFB,
         0x10F000},   // odd A7: words at the even addresses
    };
    for (auto& c : cases) {
        test_machine m;
        bus_select_vectors(0);
        cpu.flag_s = c.s;
        cpu.a_regs[7] = c.a7;
        cpu.other_sp = c.other;
        cpu.int_mask = 3;
        cpu.flag_t = 1;
        cpu.flag_z = 1;
        cpu.cycles = 100;
        // Taken before the entry, because entry sets S and clears T while the stacked word must
        // still show the old mode and trace bit.
        uint16_t old_sr = cpu_sr_image(cpu);
        cpu_exception(1, 0x00ABCDEF);   // vector 1 reads the image's bytes at $000004
        EXPECT_EQ(cpu.a_regs[7], c.a7_after);
        EXPECT_EQ(cpu.other_sp, c.other_after);
        EXPECT_EQ(mem_read16(c.frame_at), old_sr);
        EXPECT_EQ(mem_read32(c.frame_at + 2), 0x00ABCDEFu);
        EXPECT_EQ(cpu.flag_s, 1);
        EXPECT_EQ(cpu.flag_t, 0);
        EXPECT_EQ(cpu.int_mask, 3);
        EXPECT_EQ(cpu.cycles, 134);
        EXPECT_EQ(cpu.pc, mem_read32(4));
    }
}

TEST(ExceptionEntry, VectorKeepsItsUpperByte) {
    test_machine m;
    // Vector 4 lies at 4 * 4 = $10, high byte first, so this byte becomes bits 31-24 of the PC.
    m.program[0x10] = 0xAB;   // vector 4 = $AB00xxxx, through a fresh bus on the edited image
    machine_config c{m.program.data(), m.program.size(), m.system.data(), 1, 0, m.system.size()};
    bus_init(&c);
    bus_select_vectors(0);
    cpu.flag_s = 1;
    cpu.a_regs[7] = 0x10F000;
    cpu_exception(4, 0);
    EXPECT_EQ(cpu.pc >> 24, 0xABu);
}

TEST(Reset, LoadsVectorsAndKeepsClocks) {
    test_machine m;
    // Big-endian longs: bytes 0-3 give the stack pointer $0010F300, bytes 4-7 the PC $00C00400.
    m.system[0] = 0x00;
    m.system[1] = 0x10;
    m.system[2] = 0xF3;
    m.system[3] = 0x00;
    m.system[4] = 0x00;
    m.system[5] = 0xC0;
    m.system[6] = 0x04;
    m.system[7] = 0x00;
    machine_config c{m.program.data(), m.program.size(), m.system.data(), 1, 0, m.system.size()};
    bus_init(&c);
    // Every value set here differs from zero, so the checks can tell what reset clears (D3,
    // stopped) from what it must leave alone (cycles, bank offset, pending interrupts).
    cpu.cycles = 5000;
    cpu.bank_offset = 0x100000;
    cpu.d_regs[3] = 7;
    cpu.stopped = 1;
    irq_pending = 2;
    cpu_reset();
    EXPECT_EQ(cpu.a_regs[7], 0x0010F300u);
    EXPECT_EQ(cpu.pc, 0x00C00400u);
    EXPECT_EQ(cpu.flag_s, 1);
    EXPECT_EQ(cpu.int_mask, 7);
    EXPECT_EQ(cpu.d_regs[3], 0u);
    EXPECT_EQ(cpu.stopped, 0);
    EXPECT_EQ(cpu.cycles, 5000);
    EXPECT_EQ(cpu.bank_offset, 0x100000u);
    EXPECT_EQ(irq_pending, 2);
}
