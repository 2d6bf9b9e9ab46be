// The one MC68000 instruction decoder. Everything that needs to know what an opcode word
// means asks here: the interpreter builds its 65,536-entry handler table from it, the
// disassembler prints from it, and the translator reads its operands from it.
//
// On the 68000 the first word fixes the whole instruction: its operation, size, operands and
// the number of extension words that follow (there is no full-format index word, no 32-bit
// branch displacement, no bit-field word). So m68k_decode() needs only the opcode word; the
// extension words are read afterwards, in the order the operands list them.
//
// Instruction stream layout, word by word:
//
//    +0            opcode word
//    +2 ...        extension words of the first operand that has any (src.ext_at)
//    ...           extension words of the other operand (dst.ext_at)
//
// The MOVEM register mask and the bit number of a static bit operation always come first,
// before the words of the effective address, whichever side the mask is on; ext_at records
// it, so callers never have to know these cases.
#pragma once

#include <cstdint>

// Operations. One entry per mnemonic; the operand modes say which form (ADD <ea>,Dn or
// ADD Dn,<ea>, ASL #q,Dn or ASL Dn,Dn or ASL <ea>...).
// clang-format off
enum class m68k_op : uint8_t {
    illegal,        // no 68000 instruction: the illegal-instruction exception (vector 4)
    line_a,         // $Axxx: line-1010 emulator exception (vector 10)
    line_f,         // $Fxxx: line-1111 emulator exception (vector 11)
    // Data movement
    move, movea, moveq, movem, movep, lea, pea, exg, swap, link, unlk, clr,
    move_to_ccr, move_to_sr, move_from_sr, move_to_usp, move_from_usp,
    // Integer arithmetic
    add, adda, addi, addq, addx, sub, suba, subi, subq, subx,
    cmp, cmpa, cmpi, cmpm, neg, negx, ext, mulu, muls, divu, divs, chk, tst, tas,
    // Logic
    and_, andi, or_, ori, eor, eori, not_,
    andi_ccr, andi_sr, ori_ccr, ori_sr, eori_ccr, eori_sr,
    // Shifts and rotates (register forms: count in src, Dn in dst; memory forms: dst only)
    asl, asr, lsl, lsr, roxl, roxr, rol, ror,
    // Bit operations (src: bit number as Dn or #imm, dst: the tested operand)
    btst, bchg, bclr, bset,
    // BCD
    abcd, sbcd, nbcd,
    // Program control
    bra, bsr, bcc, dbcc, scc, jmp, jsr, rts, rtr, rte, trap, trapv, nop, reset, stop,
    illegal_insn,   // $4AFC, the official illegal instruction (same exception as `illegal`)
    count_
};
// clang-format on

// Operand modes. The first twelve are the 68000 effective-address modes; the rest are the
// operands that instructions carry outside an effective-address field.
enum class m68k_mode : uint8_t {
    none,
    dreg,       // Dn
    areg,       // An
    ind,        // (An)
    postinc,    // (An)+
    predec,     // -(An)
    disp,       // (d16,An)          1 extension word
    index,      // (d8,An,Xn.s)      1 brief extension word
    abs_w,      // (xxx).W           1 word, sign-extended
    abs_l,      // (xxx).L           2 words, high first
    pc_disp,    // (d16,PC)          1 word; PC = address of the extension word
    pc_index,   // (d8,PC,Xn.s)      1 brief extension word; PC = address of that word
    imm,        // #<data>           1 word (byte and word sizes) or 2 words (long)
    quick,      // #q held in the opcode word: see m68k_decoded::quick
    ccr,
    sr,
    usp,
    reglist,   // MOVEM register mask, 1 word (bit order reversed for -(An))
    branch,    // branch displacement: 8 bits in the opcode, or 1 word when those are 0
};

// Effective-address categories of the 68000, as sets of modes (one bit per m68k_mode). The
// decoder checks the operands of an opcode against them, the interpreter picks its handler
// instances by them.
constexpr uint32_t m68k_mode_bit(m68k_mode m) { return 1u << unsigned(m); }
constexpr uint32_t m68k_ea_all = m68k_mode_bit(m68k_mode::dreg) | m68k_mode_bit(m68k_mode::areg) |
                                 m68k_mode_bit(m68k_mode::ind) | m68k_mode_bit(m68k_mode::postinc) |
                                 m68k_mode_bit(m68k_mode::predec) | m68k_mode_bit(m68k_mode::disp) |
                                 m68k_mode_bit(m68k_mode::index) | m68k_mode_bit(m68k_mode::abs_w) |
                                 m68k_mode_bit(m68k_mode::abs_l) |
                                 m68k_mode_bit(m68k_mode::pc_disp) |
                                 m68k_mode_bit(m68k_mode::pc_index) | m68k_mode_bit(m68k_mode::imm);
constexpr uint32_t m68k_ea_data = m68k_ea_all & ~m68k_mode_bit(m68k_mode::areg);
constexpr uint32_t m68k_ea_memory = m68k_ea_data & ~m68k_mode_bit(m68k_mode::dreg);
constexpr uint32_t m68k_ea_control =
    m68k_mode_bit(m68k_mode::ind) | m68k_mode_bit(m68k_mode::disp) |
    m68k_mode_bit(m68k_mode::index) | m68k_mode_bit(m68k_mode::abs_w) |
    m68k_mode_bit(m68k_mode::abs_l) | m68k_mode_bit(m68k_mode::pc_disp) |
    m68k_mode_bit(m68k_mode::pc_index);
constexpr uint32_t m68k_ea_alterable =
    m68k_ea_all & ~(m68k_mode_bit(m68k_mode::pc_disp) | m68k_mode_bit(m68k_mode::pc_index) |
                    m68k_mode_bit(m68k_mode::imm));
constexpr uint32_t m68k_ea_data_alterable = m68k_ea_alterable & ~m68k_mode_bit(m68k_mode::areg);
constexpr uint32_t m68k_ea_memory_alterable =
    m68k_ea_data_alterable & ~m68k_mode_bit(m68k_mode::dreg);
constexpr uint32_t m68k_ea_control_alterable = m68k_ea_control & m68k_ea_alterable;

// Brief extension word of the index modes:
//   D/A reg  W/L  ---  displacement
//   x xxx    x    xxx  xxxxxxxx       bits 10-8 are ignored by the 68000
constexpr unsigned m68k_index_is_areg = 0x8000;
constexpr unsigned m68k_index_is_long = 0x0800;

struct m68k_operand {
    m68k_mode mode = m68k_mode::none;
    uint8_t reg = 0;         // register number 0-7 where the mode has one
    uint8_t ext_words = 0;   // extension words this operand takes
    uint8_t ext_at = 0;      // word index of its first extension word (1 = right after opcode)
};

// Condition codes of Bcc, DBcc and Scc, in opcode order (bits 11-8).
// clang-format off
enum m68k_condition : uint8_t {
    cond_t, cond_f, cond_hi, cond_ls, cond_cc, cond_cs, cond_ne, cond_eq,
    cond_vc, cond_vs, cond_pl, cond_mi, cond_ge, cond_lt, cond_gt, cond_le,
};
// clang-format on

struct m68k_decoded {
    m68k_op op = m68k_op::illegal;
    uint8_t size = 0;         // operand size in bytes: 1, 2, 4, or 0 where unsized
    uint8_t cond = 0;         // m68k_condition for Bcc / DBcc / Scc (bra: t, bsr: f)
    int8_t quick = 0;         // the #q value: ADDQ/SUBQ 1-8, MOVEQ -128..127, TRAP 0-15,
                              // shift count 1-8, Bcc 8-bit displacement (0 = word follows)
    bool to_memory = false;   // MOVEM and MOVEP: registers to memory
    m68k_operand src, dst;
    uint8_t ext_words = 0;   // all extension words of the instruction
    uint16_t opcode = 0;
};

// Decode one opcode word. Never fails: a word that is no 68000 instruction gives
// op illegal, line_a or line_f with no operands and no extension words.
m68k_decoded m68k_decode(uint16_t opcode);

// Length of the instruction in bytes: the opcode word and its extension words.
inline uint32_t m68k_instruction_length(const m68k_decoded& d) { return 2u + 2u * d.ext_words; }

// The name of an operation in lower case without size suffix ("move", "and", "bcc"...).
const char* m68k_op_name(m68k_op op);
// The two-letter condition name ("t", "f", "hi", ... "le").
const char* m68k_condition_name(unsigned cond);

// The effective-address mode that the standard 6-bit field (mode in bits 5-3, register in
// bits 2-0) selects, or none for the unused combinations (mode 7 register 5-7).
m68k_mode m68k_ea_mode(unsigned mode_bits, unsigned reg_bits);
// Extension words an effective-address mode takes for an operand of `size` bytes.
unsigned m68k_ea_ext_words(m68k_mode mode, unsigned size);
