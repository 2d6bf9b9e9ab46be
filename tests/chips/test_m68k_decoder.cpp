// The 68000 decoder: operation, size, operand modes and the placement of extension words.
#include <gtest/gtest.h>

#include "platform/m68k/decoder.h"

namespace {

using M = m68k_mode;

// One opcode word and the decode expected for it. The decoder is given the opcode word alone, so
// each expected value, the extension word positions included, has to follow from those 16 bits.
struct decode_case {
    uint16_t opcode;
    m68k_op op;
    // Operation size in bytes, 0 where the instruction has none, as for RTS and the illegal words.
    // For BRA and BSR it is the width of the displacement: $6000 gives 2, $61FF gives 1.
    uint8_t size;
    M src, dst;
    // Position of the operand's first extension word, counted in words with the opcode as word 0;
    // 0 means the operand has none.
    uint8_t src_ext_at, dst_ext_at;
    // Bytes in the whole instruction, opcode included: $4CB9 has a mask word and two address
    // words, so 2 + 3 * 2 = 8.
    uint32_t length;
    const char* shows;
};

// Rows with two extended operands pin down the order of the words. MOVE.L (xxx).L,(xxx).L has its
// source in words 1-2 and its destination in words 3-4, while MOVEM from memory has the
// destination's register mask in word 1 and the source address in words 2-3.
const decode_case decode_cases[] = {
    {0x4E75, m68k_op::rts, 0, M::none, M::none, 0, 0, 2, "no operands"},
    {0x23F9, m68k_op::move, 4, M::abs_l, M::abs_l, 1, 3, 10,
     "source words come before destination words"},
    {0x3040, m68k_op::movea, 2, M::dreg, M::areg, 0, 0, 2, "destination mode 1 is MOVEA"},
    {0x48E7, m68k_op::movem, 4, M::reglist, M::predec, 1, 0, 4, "MOVEM registers to -(An)"},
    {0x4CB9, m68k_op::movem, 2, M::abs_l, M::reglist, 2, 1, 8,
     "mask word precedes the address words"},
    {0x0839, m68k_op::btst, 1, M::imm, M::abs_l, 1, 2, 8, "static bit number is one word"},
    {0x0880, m68k_op::bclr, 4, M::imm, M::dreg, 1, 0, 4, "bit operation on Dn is long"},
    {0x013C, m68k_op::btst, 1, M::dreg, M::imm, 0, 1, 4, "BTST Dn,#imm is valid"},
    {0x0CB9, m68k_op::cmpi, 4, M::imm, M::abs_l, 1, 3, 10, "long immediate is two words"},
    {0x027C, m68k_op::andi_sr, 2, M::imm, M::sr, 1, 0, 4, "ANDI to SR"},
    {0x6000, m68k_op::bra, 2, M::branch, M::none, 1, 0, 4, "8-bit displacement 0: a word follows"},
    {0x61FF, m68k_op::bsr, 1, M::branch, M::none, 0, 0, 2,
     "$FF is a byte displacement on the 68000"},
    {0x51C8, m68k_op::dbcc, 2, M::dreg, M::branch, 0, 1, 4, "DBF"},
    {0x57C8, m68k_op::dbcc, 2, M::dreg, M::branch, 0, 1, 4, "DBEQ"},
    {0x50F9, m68k_op::scc, 1, M::none, M::abs_l, 0, 1, 6, "ST (xxx).L"},
    {0x0188, m68k_op::movep, 2, M::dreg, M::disp, 0, 1, 4, "MOVEP register to memory"},
    {0x4E56, m68k_op::link, 2, M::areg, M::imm, 0, 1, 4, "LINK displacement word"},
    {0x4E72, m68k_op::stop, 2, M::imm, M::none, 1, 0, 4, "STOP"},
    {0xC189, m68k_op::exg, 4, M::dreg, M::areg, 0, 0, 2, "EXG Dx,Ay"},
    {0xC30F, m68k_op::abcd, 1, M::predec, M::predec, 0, 0, 2, "ABCD -(Ay),-(Ax)"},
    {0xB308, m68k_op::cmpm, 1, M::postinc, M::postinc, 0, 0, 2, "CMPM"},
    {0xE1D8, m68k_op::asl, 2, M::none, M::postinc, 0, 0, 2, "memory shift"},
    {0xE1A8, m68k_op::lsl, 4, M::dreg, M::dreg, 0, 0, 2, "count in a register"},
    {0x41FB, m68k_op::lea, 4, M::pc_index, M::areg, 1, 0, 4, "LEA (d8,PC,Xn)"},
    {0x4AFC, m68k_op::illegal_insn, 0, M::none, M::none, 0, 0, 2, "the official illegal word"},
    {0xA123, m68k_op::line_a, 0, M::none, M::none, 0, 0, 2, "line 1010"},
    {0xF000, m68k_op::line_f, 0, M::none, M::none, 0, 0, 2, "line 1111"},
    // Words that are no 68000 instruction decode as illegal with no extension words.
    {0x4E74, m68k_op::illegal, 0, M::none, M::none, 0, 0, 2, "RTD is a later processor's"},
    {0x42C0, m68k_op::illegal, 0, M::none, M::none, 0, 0, 2,
     "MOVE from CCR is a later processor's"},
    {0x1040, m68k_op::illegal, 0, M::none, M::none, 0, 0, 2, "MOVEA.B does not exist"},
    {0x5008, m68k_op::illegal, 0, M::none, M::none, 0, 0, 2, "ADDQ.B to An does not exist"},
    {0x0C3A, m68k_op::illegal, 0, M::none, M::none, 0, 0, 2, "CMPI to a PC-relative operand"},
    {0x4A3C, m68k_op::illegal, 0, M::none, M::none, 0, 0, 2, "TST #imm"},
    {0x13FD, m68k_op::illegal, 0, M::none, M::none, 0, 0, 2, "mode 7 register 5"},
    {0x4EC0, m68k_op::illegal, 0, M::none, M::none, 0, 0, 2, "JMP Dn"},
    {0xE8C0, m68k_op::illegal, 0, M::none, M::none, 0, 0, 2, "bit-field instructions"},
    {0x7100, m68k_op::illegal, 0, M::none, M::none, 0, 0, 2, "MOVEQ with bit 8 set"},
};

TEST(M68kDecoder, DecodesOperationsOperandsAndExtensionWords) {
    for (const auto& c : decode_cases) {
        // Adds the row's text to any failure below; the checks are the same for every row, so
        // their own messages would not tell which one failed.
        SCOPED_TRACE(c.shows);
        m68k_decoded d = m68k_decode(c.opcode);
        EXPECT_EQ(d.op, c.op);
        EXPECT_EQ(d.size, c.size);
        EXPECT_EQ(d.src.mode, c.src);
        EXPECT_EQ(d.dst.mode, c.dst);
        EXPECT_EQ(d.src.ext_at, c.src_ext_at);
        EXPECT_EQ(d.dst.ext_at, c.dst_ext_at);
        EXPECT_EQ(m68k_instruction_length(d), c.length);
        EXPECT_EQ(d.opcode, c.opcode);
    }
}

TEST(M68kDecoder, QuickValuesAndRegisters) {
    EXPECT_EQ(m68k_decode(0x5E8F).quick, 7);    // ADDQ.L #7,A7
    EXPECT_EQ(m68k_decode(0x5049).quick, 8);    // ADDQ.W #8,A1: field 0 is 8
    // The low byte is sign-extended, so quick has to be signed: $FF reads as -1, not 255.
    EXPECT_EQ(m68k_decode(0x70FF).quick, -1);   // MOVEQ #-1,D0
    EXPECT_EQ(m68k_decode(0x4E4F).quick, 15);   // TRAP #15
    // The count sits in bits 11-9 and follows the ADDQ rule, 0 standing for 8.
    EXPECT_EQ(m68k_decode(0xE048).quick, 8);    // LSR.W #8,D0
    m68k_decoded d = m68k_decode(0xD5B1);       // ADD.L D2,(d8,A1,Xn)
    EXPECT_EQ(d.op, m68k_op::add);
    // Bits 11-9 of $D5B1 are 010, D2. Bit 8 is set, which makes the data register the source and
    // the addressed memory the destination.
    EXPECT_EQ(d.src.reg, 2);
    EXPECT_EQ(d.dst.reg, 1);
    EXPECT_EQ(d.dst.mode, M::index);
    // Bits 11-8 hold the condition, here $E.
    EXPECT_EQ(m68k_decode(0x6E00).cond, cond_gt);
}

// Runs over all 65,536 words, illegal ones included. The checks are ASSERTs, so the first bad word
// ends the test instead of flooding the output, and the message gives that word in hexadecimal.
TEST(M68kDecoder, EveryOpcodeHasAConsistentLength) {
    // Extension words are counted per operand and laid out without gaps or overlaps.
    for (uint32_t w = 0; w < 0x10000; w++) {
        m68k_decoded d = m68k_decode(uint16_t(w));
        ASSERT_EQ(d.ext_words, d.src.ext_words + d.dst.ext_words) << std::hex << w;
        // The longest form is the opcode with two long operands of two words each, 2 + 4 * 2 = 10
        // bytes, as in $23F9.
        ASSERT_LE(m68k_instruction_length(d), 10u) << std::hex << w;
        for (const m68k_operand* o : {&d.src, &d.dst}) {
            // An operand without extension words has position 0, which the range checks below
            // would reject.
            if (!o->ext_words) continue;
            ASSERT_GE(o->ext_at, 1) << std::hex << w;
            // The operand's last word must lie inside the instruction: for the destination of
            // $23F9, 3 + 2 - 1 = 4, the last of four extension words.
            ASSERT_LE(o->ext_at + o->ext_words - 1, int(d.ext_words)) << std::hex << w;
        }
        // Only when both operands have extension words can they claim the same one; $0839 keeps
        // them apart at 1 and 2.
        if (d.src.ext_words && d.dst.ext_words) {
            ASSERT_NE(d.src.ext_at, d.dst.ext_at) << std::hex << w;
        }
    }
}

}   // namespace
