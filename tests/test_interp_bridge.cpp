// The interpreter bridge: the copy of cpu_state into and out of the interpreter, the stop
// state, interrupts the interpreter takes by itself, and the memory functions.
#include <gtest/gtest.h>

#include <cstring>

#include "core/bus.h"
#include "core/cpu_state.h"
#include "core/interp_bridge.h"
#include "platform/m68k/m68k.h"
#include "tests/interp_fixture.h"

namespace {

using namespace interp_test;

TEST(InterpBridge, CopiesEveryRegisterBothWays) {
    interp_machine m;
    for (int i = 0; i < 8; i++) {
        cpu.d_regs[i] = 0x11110000u * (i + 1);
        cpu.a_regs[i] = 0x00100000u + 0x100u * i;
    }
    cpu.flag_s = 1;
    cpu.int_mask = 5;
    cpu.flag_t = 1;
    cpu.flag_x = cpu.flag_c = 1;
    cpu.other_sp = user_stack;
    cpu.pc = code;
    m.words_at(code, {0x4E71});
    cpu_state before;
    memcpy(&before, &cpu, sizeof cpu);
    EXPECT_EQ(m.step(), 4);
    EXPECT_EQ(memcmp(cpu.d_regs, before.d_regs, sizeof cpu.d_regs), 0);
    EXPECT_EQ(memcmp(cpu.a_regs, before.a_regs, sizeof cpu.a_regs), 0);
    EXPECT_EQ(cpu.other_sp, user_stack);
    EXPECT_EQ(cpu_sr_image(cpu), cpu_sr_image(before));
    EXPECT_EQ(cpu.pc, code + 2);
    EXPECT_EQ(interp_active, 0);
}

TEST(InterpBridge, InterruptFromUserModeSwitchesToTheSupervisorStack) {
    interp_machine m;
    cpu.flag_s = 0;
    cpu.a_regs[7] = user_stack;
    cpu.other_sp = supervisor_stack;
    cpu.pc = code;
    cpu.int_mask = 0;
    irq_pending = irq_vblank_bit;
    m.words_at(code, {0x4E71});

    interp_sync_to();
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_USP), user_stack);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_ISP), supervisor_stack);
    EXPECT_EQ(m68k_execute(1), 44 + 4);   // the interrupt at entry, then the handler's NOP
    interp_sync_from();

    EXPECT_EQ(cpu.flag_s, 1);
    EXPECT_EQ(cpu.int_mask, 1);
    EXPECT_EQ(cpu.a_regs[7], supervisor_stack - 6);
    EXPECT_EQ(cpu.other_sp, user_stack);
    EXPECT_EQ(cpu.pc, handler_level_1 + 2);
    EXPECT_EQ(mem_read16(supervisor_stack - 6), 0x0000);   // the old SR
    EXPECT_EQ(mem_read32(supervisor_stack - 4), code);
    EXPECT_EQ(irq_pending, irq_vblank_bit);   // the request stays for the program to clear
}

TEST(InterpBridge, StopState) {
    interp_machine m;
    cpu.flag_s = 1;
    cpu.int_mask = 7;
    cpu.a_regs[7] = supervisor_stack;
    cpu.pc = code;
    cpu.stopped = 1;
    irq_pending = irq_vblank_bit;   // not above the mask

    interp_sync_to();
    EXPECT_EQ(interp_is_stopped(), 1);
    EXPECT_EQ(m68k_execute(500), 500);   // the whole budget, nothing run
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_PC), code);
    interp_sync_from();
    EXPECT_EQ(cpu.stopped, 1);

    // STOP run by the interpreter comes back as stopped, the PC after it.
    cpu.stopped = 0;
    m.words_at(code, {0x4E72, 0x2700});   // STOP #$2700
    EXPECT_EQ(m.step(3), 4);
    EXPECT_EQ(cpu.stopped, 1);
    EXPECT_EQ(cpu.pc, code + 4);

    // A STOP whose new mask admits the posted level takes the interrupt at once.
    cpu.pc = code;
    cpu.stopped = 0;
    m.words_at(code, {0x4E72, 0x2000});   // STOP #$2000
    m.step(1);
    EXPECT_EQ(cpu.stopped, 0);
    EXPECT_EQ(cpu.pc, handler_level_1);
    EXPECT_EQ(mem_read32(cpu.a_regs[7] + 2), code + 4);
}

// A level posted at or below the mask is taken as soon as an interpreted instruction lowers
// the mask; the interpreter's request then falls to 0 while irq_pending keeps its bit.
TEST(InterpBridge, PostedLevelTakenWhenTheGuestLowersItsMask) {
    struct {
        const char* instruction;
        std::initializer_list<uint16_t> words;
        uint32_t next;    // the PC the interrupt frame holds
        uint32_t frame;   // where the frame lands
    } cases[] = {
        {"MOVE #$2000,SR", {0x46FC, 0x2000}, code + 4, supervisor_stack - 6},
        {"ANDI #$F8FF,SR", {0x027C, 0xF8FF}, code + 4, supervisor_stack - 6},
        {"RTE", {0x4E73}, 0x000480, supervisor_stack},   // popped 6, pushed 6
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.instruction);
        interp_machine m;
        cpu.flag_s = 1;
        cpu.int_mask = 7;
        cpu.a_regs[7] = supervisor_stack;
        cpu.pc = code;
        irq_pending = irq_vblank_bit;
        m.words_at(code, c.words);
        m.words_at(supervisor_stack, {0x2000});   // RTE's frame: SR $2000, PC $480
        m.long_at(supervisor_stack + 2, 0x000480);

        interp_sync_to();
        m68k_execute(1);
        EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_PC), handler_level_1);
        EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_SR) & 0x0700, 0x0100);
        // The request is spent: lowering the mask again takes nothing.
        m.words_at(handler_level_1, {0x46FC, 0x2000});
        m68k_execute(1);
        EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_PC), handler_level_1 + 4);
        interp_sync_from();
        EXPECT_EQ(irq_pending, irq_vblank_bit);
        EXPECT_EQ(mem_read32(c.frame + 2), c.next);
    }
}

TEST(InterpBridge, LevelSevenIsLatchedOnTheChange) {
    interp_machine m;
    cpu.flag_s = 1;
    cpu.int_mask = 7;
    cpu.a_regs[7] = supervisor_stack;
    cpu.pc = code;
    m.long_at(31 * 4, handler_level_1);
    m.words_at(code, {0x4E71, 0x4E71});
    interp_sync_to();
    m68k_set_irq(7);
    m68k_execute(1);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_PC), handler_level_1 + 2);   // taken despite mask 7
    m68k_execute(1);   // taking it dropped the request: the handler goes on
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_PC), handler_level_1 + 4);
    interp_sync_from();
}

TEST(InterpBridge, BudgetRunsWholeInstructions) {
    interp_machine m;
    cpu.flag_s = 1;
    cpu.int_mask = 7;
    cpu.pc = code;
    m.words_at(code, {0x4E71, 0x4E71, 0x4E71, 0x4E71, 0x60F6});   // NOP x4, BRA back to code
    interp_sync_to();
    EXPECT_EQ(m68k_execute(1), 4);     // one instruction
    m68k_end_timeslice();              // outside a run: no lasting effect
    EXPECT_EQ(m68k_execute(9), 12);    // whole instructions, the last one may overrun
    EXPECT_EQ(m68k_execute(-5), 10);   // at least one: the BRA
    interp_sync_from();
}

TEST(InterpBridge, MemoryFunctionsAddressing) {
    interp_machine m;
    m.words_at(0x100010, {0x1234, 0x5678});
    EXPECT_EQ(m68k_read_memory_16(0x100011), 0x1234u);   // odd word: the even address below
    EXPECT_EQ(m68k_read_memory_8(0x100011), 0x34u);      // odd byte: that byte
    EXPECT_EQ(m68k_read_memory_32(0x100011), 0x12345678u);
    EXPECT_EQ(m68k_read_memory_16(0xFF100010), 0x1234u);   // 24-bit addresses
    m68k_write_memory_16(0x100013, 0xABCD);
    EXPECT_EQ(mem_read16(0x100012), 0xABCD);
    m68k_write_memory_8(0x100013, 0xEF);
    EXPECT_EQ(mem_read16(0x100012), 0xABEF);

    // A long across two pages takes each half through its own page.
    m.page10[0xFFFE] = 0x11;
    m.page10[0xFFFF] = 0x22;
    m.page11[0x0000] = 0x33;
    m.page11[0x0001] = 0x44;
    EXPECT_EQ(m68k_read_memory_32(0x10FFFE), 0x11223344u);
    EXPECT_EQ(m68k_read_immediate_32(0x10FFFE), 0x11223344u);
    m68k_write_memory_32(0x10FFFE, 0xA1B2C3D4);
    EXPECT_EQ(m.page10[0xFFFE], 0xA1);
    EXPECT_EQ(m.page11[0x0001], 0xD4);
    // ... and a half in a missing page goes to the fallback: unmapped space reads all ones.
    EXPECT_EQ(m68k_read_memory_32(0x11FFFE), 0x0000FFFFu);
    EXPECT_EQ(m68k_read_disassembler_32(0x10FFFE), 0xA1B2C3D4u);
}

TEST(InterpBridge, ReplayNeverChangesMemory) {
    interp_machine m;
    m.words_at(0x100000, {0x1234, 0x5678});
    replaying = 1;
    m68k_write_memory_8(0x100000, 0xFF);
    m68k_write_memory_16(0x100002, 0xFFFF);
    m68k_write_memory_32(0x100000, 0);
    EXPECT_EQ(m68k_read_immediate_16(0x100000), 0x1234u);   // fetches peek at memory
    EXPECT_EQ(m68k_read_immediate_32(0x100000), 0x12345678u);
    EXPECT_EQ(m68k_read_disassembler_16(0x100002), 0x5678u);
    replaying = 0;
    EXPECT_EQ(mem_read32(0x100000), 0x12345678u);
}

TEST(InterpBridge, ProgramCounterKeepsAll32Bits) {
    interp_machine m;
    cpu.flag_s = 1;
    cpu.int_mask = 7;
    m.words_at(code, {0x4E71, 0x4ED0});   // NOP; JMP (A0)
    cpu.pc = 0x01000000 | code;           // fetched from its low 24 bits
    cpu.a_regs[0] = 0xFF000400;
    m.step(1);
    EXPECT_EQ(cpu.pc, 0x01000402u);
    m.step(1);
    EXPECT_EQ(cpu.pc, 0xFF000400u);
}

TEST(InterpBridge, SetRegisterSrMasksWithoutSwappingStacks) {
    interp_machine m;
    interp_sync_to();
    m68k_set_reg(M68K_REG_A7, 0x1000);
    m68k_set_reg(M68K_REG_SR, 0xFFFF);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_SR), 0xA71Fu);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_A7), 0x1000u);
    m68k_set_reg(M68K_REG_USP, 0x2000);   // S = 1: the saved user stack pointer
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_ISP), 0x1000u);
    m68k_set_reg(M68K_REG_SR, 0);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_USP), 0x1000u);   // S = 0: A7 is the user one
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_ISP), 0x2000u);
    interp_sync_from();
}

}   // namespace
