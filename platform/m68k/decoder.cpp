// The MC68000 opcode map, line by line (bits 15-12 of the opcode word).
#include "platform/m68k/decoder.h"

namespace {

using M = m68k_mode;

// Size field of bits 7-6: 00 byte, 01 word, 10 long, 11 none (another instruction).
constexpr uint8_t size_field[4] = {1, 2, 4, 0};

// Collects one decoded instruction while a line function works through the opcode. A refused mode
// or encoding clears ok and nothing sets it again, so a line function may go on filling d after a
// bad operand; m68k_decode drops the whole result at the end.
struct builder {
    m68k_decoded d;
    bool ok = true;

    // The standard 6-bit effective-address field at bits 5-0, checked against a category.
    m68k_operand ea(uint16_t op, uint32_t allowed) { return ea_at((op >> 3) & 7, op & 7, allowed); }
    // Takes mode and register separately because the destination of MOVE holds them in swapped
    // order. The allowed argument is a set of m68k_mode_bit values. For mode 7 the stored reg is
    // the selector of the mode, not a register number.
    m68k_operand ea_at(unsigned mode_bits, unsigned reg_bits, uint32_t allowed) {
        m68k_operand o;
        o.mode = m68k_ea_mode(mode_bits, reg_bits);
        o.reg = uint8_t(reg_bits);
        if (o.mode == M::none || !(allowed & m68k_mode_bit(o.mode))) ok = false;
        return o;
    }
    // The mask lets callers pass op >> 9 with the higher opcode bits still attached: for $D243
    // that is $69, and the register is 1.
    static m68k_operand reg(M mode, unsigned r) {
        m68k_operand o;
        o.mode = mode;
        o.reg = uint8_t(r & 7);
        return o;
    }
    static m68k_operand special(M mode) { return reg(mode, 0); }
    // Leaves quick, cond and to_memory alone, so a caller may fill them in before or after this
    // call. The returned reference lets LINK change the size afterwards.
    m68k_decoded& set(m68k_op op, uint8_t size, m68k_operand src, m68k_operand dst) {
        d.op = op;
        d.size = size;
        d.src = src;
        d.dst = dst;
        return d;
    }
};

// Goes from the narrowest pattern to the widest: six exact opcodes, then bit 8 for dynamic bit
// operations and MOVEP, then bits 11-9 for the static bit operations and the plain immediate ones.
void line_0(builder& b, uint16_t op) {
    // clang-format off
    static constexpr m68k_op immediate_ops[8] = {
        m68k_op::ori, m68k_op::andi, m68k_op::subi, m68k_op::addi,
        m68k_op::illegal, m68k_op::eori, m68k_op::cmpi, m68k_op::illegal};
    // clang-format on
    static constexpr m68k_op bit_ops[4] = {m68k_op::btst, m68k_op::bchg, m68k_op::bclr,
                                           m68k_op::bset};
    const unsigned ss = (op >> 6) & 3;
    // A bit operation works on all 32 bits of a data register but on a single byte in memory,
    // hence the size of 4 or 1 below.
    const bool to_reg = ((op >> 3) & 7) == 0;
    // Immediate to CCR / SR: $003C $007C $023C $027C $0A3C $0A7C.
    switch (op) {
    // These six have to be caught first: their low six bits are mode 7, register 4, an immediate,
    // which the data-alterable check further down would refuse as a destination.
    case 0x003C: b.set(m68k_op::ori_ccr, 1, b.special(M::imm), b.special(M::ccr)); return;
    case 0x007C: b.set(m68k_op::ori_sr, 2, b.special(M::imm), b.special(M::sr)); return;
    case 0x023C: b.set(m68k_op::andi_ccr, 1, b.special(M::imm), b.special(M::ccr)); return;
    case 0x027C: b.set(m68k_op::andi_sr, 2, b.special(M::imm), b.special(M::sr)); return;
    case 0x0A3C: b.set(m68k_op::eori_ccr, 1, b.special(M::imm), b.special(M::ccr)); return;
    case 0x0A7C: b.set(m68k_op::eori_sr, 2, b.special(M::imm), b.special(M::sr)); return;
    default: break;
    }
    if (op & 0x0100) {
        // 0000 ddd1 oo mmm rrr: dynamic bit operation, or MOVEP when mode is 001.
        if (((op >> 3) & 7) == 1) {
            //  0000 ddd1 oo 001 aaa   oo: 00 word mem->reg, 01 long mem->reg, 10/11 reg->mem
            b.d.to_memory = (op & 0x80) != 0;
            // Bit 7 gives the direction and bit 6 the size: $03C9 has both set and moves a long
            // from D1 to memory at a displacement from A1.
            auto dn = b.reg(M::dreg, op >> 9);
            auto mem = b.reg(M::disp, op);
            uint8_t size = (op & 0x40) ? 4 : 2;
            if (b.d.to_memory) b.set(m68k_op::movep, size, dn, mem);
            else b.set(m68k_op::movep, size, mem, dn);
            return;
        }
        // BTST only reads its operand, so it takes the wider set of data modes; the three
        // operations that write the bit back need an alterable one.
        auto dst = b.ea(op, ss == 0 ? m68k_ea_data : m68k_ea_data_alterable);
        b.set(bit_ops[ss], to_reg ? 4 : 1, b.reg(M::dreg, op >> 9), dst);
        return;
    }
    const unsigned kind = (op >> 9) & 7;
    // Static BTST takes one mode less than the dynamic form: the tested operand cannot be an
    // immediate as well, while PC-relative modes stay legal.
    if (kind == 4) {
        // 0000 1000 oo mmm rrr: static bit operation, bit number in the first extension word.
        auto dst =
            b.ea(op, ss == 0 ? (m68k_ea_data & ~m68k_mode_bit(M::imm)) : m68k_ea_data_alterable);
        b.set(bit_ops[ss], to_reg ? 4 : 1, b.special(M::imm), dst);
        return;
    }
    // Kind 4 has returned above, so this refuses kind 7 and the size field 11.
    if (immediate_ops[kind] == m68k_op::illegal || ss == 3) {
        b.ok = false;
        return;
    }
    // CMPI writes nothing, yet it is held to the same modes as the others, so a PC-relative
    // destination is refused.
    auto dst = b.ea(op, m68k_ea_data_alterable);
    b.set(immediate_ops[kind], size_field[ss], b.special(M::imm), dst);
}

void line_move(builder& b, uint16_t op) {
    // 00ss RRR MMM mmm rrr: ss 01 byte, 11 word, 10 long; destination register/mode first.
    static constexpr uint8_t sizes[4] = {0, 1, 4, 2};
    const uint8_t size = sizes[op >> 12];
    const unsigned dst_mode = (op >> 6) & 7;
    // An address register cannot be a byte source, so the byte size drops that mode.
    auto src = b.ea(op, size == 1 ? m68k_ea_data : m68k_ea_all);
    // Destination mode 001 is MOVEA, which has no byte form. The set after a cleared ok does no
    // harm, since the result is dropped.
    if (dst_mode == 1) {
        if (size == 1) b.ok = false;
        b.set(m68k_op::movea, size, src, b.reg(M::areg, op >> 9));
        return;
    }
    // Register in bits 11-9, mode in bits 8-6, the reverse of the source field: $2340 moves a long
    // from D0 to a displacement from A1.
    auto dst = b.ea_at(dst_mode, (op >> 9) & 7, m68k_ea_data_alterable);
    b.set(m68k_op::move, size, src, dst);
}

void line_4_misc(builder& b, uint16_t op) {
    // $4E40-$4EFF
    const unsigned r = op & 7;
    // Bits 7-3 pick the instructions of $4E40-$4E7F. What matches no case is tried as JSR or JMP,
    // and $4E00-$4E3F falls through to the refusal at the end.
    switch ((op >> 3) & 0x1F) {
    case 0x08:
    case 0x09:   // 0100 1110 0100 vvvv
        // The four-bit vector reaches into bit 3, so TRAP takes two case values: $4E4F lands in
        // case 9 and gives quick 15.
        b.set(m68k_op::trap, 0, b.special(M::quick), {});
        b.d.quick = int8_t(op & 15);
        return;
    // Size 2 stands for the word displacement; with a size of 4 the immediate would be counted as
    // two extension words.
    case 0x0A: b.set(m68k_op::link, 0, b.reg(M::areg, r), b.special(M::imm)).size = 2; return;
    case 0x0B: b.set(m68k_op::unlk, 0, b.reg(M::areg, r), {}); return;
    case 0x0C: b.set(m68k_op::move_to_usp, 4, b.reg(M::areg, r), b.special(M::usp)); return;
    case 0x0D: b.set(m68k_op::move_from_usp, 4, b.special(M::usp), b.reg(M::areg, r)); return;
    case 0x0E:
        switch (r) {
        case 0: b.set(m68k_op::reset, 0, {}, {}); return;
        case 1: b.set(m68k_op::nop, 0, {}, {}); return;
        case 2: b.set(m68k_op::stop, 2, b.special(M::imm), {}); return;
        case 3: b.set(m68k_op::rte, 0, {}, {}); return;
        case 5: b.set(m68k_op::rts, 0, {}, {}); return;
        case 6: b.set(m68k_op::trapv, 0, {}, {}); return;
        case 7: b.set(m68k_op::rtr, 0, {}, {}); return;
        default: b.ok = false; return;   // $4E74 is a later processor's
        }
    default: break;
    }
    // A jump needs an address, so the control modes leave out plain registers, (An)+, -(An) and
    // immediates.
    if ((op & 0xFFC0) == 0x4E80) {
        b.set(m68k_op::jsr, 0, b.ea(op, m68k_ea_control), {});
        return;
    }
    if ((op & 0xFFC0) == 0x4EC0) {
        b.set(m68k_op::jmp, 0, b.ea(op, m68k_ea_control), {});
        return;
    }
    b.ok = false;
}

// Bit 8 splits off CHK and LEA. Otherwise bits 11-8 choose a group, and in several groups the size
// field 11 is not a size but marks another instruction, so it must be tested before size_field is
// used.
void line_4(builder& b, uint16_t op) {
    const unsigned ss = (op >> 6) & 3;
    const unsigned mode = (op >> 3) & 7;
    if (op & 0x0100) {
        // 0100 rrr1 10 : CHK.W <ea>,Dn      0100 rrr1 11 : LEA <ea>,An
        if (ss == 2) {
            b.set(m68k_op::chk, 2, b.ea(op, m68k_ea_data), b.reg(M::dreg, op >> 9));
            return;
        }
        if (ss == 3) {
            b.set(m68k_op::lea, 4, b.ea(op, m68k_ea_control), b.reg(M::areg, op >> 9));
            return;
        }
        b.ok = false;
        return;
    }
    switch ((op >> 8) & 0xF) {
    case 0x0:
        if (ss == 3)
            b.set(m68k_op::move_from_sr, 2, b.special(M::sr), b.ea(op, m68k_ea_data_alterable));
        else b.set(m68k_op::negx, size_field[ss], {}, b.ea(op, m68k_ea_data_alterable));
        return;
    case 0x2:
        if (ss == 3) {
            b.ok = false;
            return;
        }   // MOVE from CCR came later
        b.set(m68k_op::clr, size_field[ss], {}, b.ea(op, m68k_ea_data_alterable));
        return;
    case 0x4:
        // The source is read as a word although CCR takes only its low byte.
        if (ss == 3) b.set(m68k_op::move_to_ccr, 2, b.ea(op, m68k_ea_data), b.special(M::ccr));
        else b.set(m68k_op::neg, size_field[ss], {}, b.ea(op, m68k_ea_data_alterable));
        return;
    case 0x6:
        if (ss == 3) b.set(m68k_op::move_to_sr, 2, b.ea(op, m68k_ea_data), b.special(M::sr));
        else b.set(m68k_op::not_, size_field[ss], {}, b.ea(op, m68k_ea_data_alterable));
        return;
    case 0x8:
        switch (ss) {
        case 0: b.set(m68k_op::nbcd, 1, {}, b.ea(op, m68k_ea_data_alterable)); return;
        case 1:
            // SWAP uses the PEA pattern with mode 000, which PEA has no use for because a data
            // register has no address.
            if (mode == 0) b.set(m68k_op::swap, 4, {}, b.reg(M::dreg, op));
            else b.set(m68k_op::pea, 4, b.ea(op, m68k_ea_control), {});
            return;
        default:
            // EXT likewise takes the mode 000 slot of MOVEM. Size 2 extends a byte to a word, size
            // 4 a word to a long.
            if (mode == 0) {
                b.set(m68k_op::ext, ss == 2 ? 2 : 4, {}, b.reg(M::dreg, op));
                return;
            }
            // place_extension_words depends on this flag to tell a MOVEM store from a load.
            b.d.to_memory = true;
            b.set(m68k_op::movem, ss == 2 ? 2 : 4, b.special(M::reglist),
                  b.ea(op, m68k_ea_control_alterable | m68k_mode_bit(M::predec)));
            return;
        }
    case 0xA:
        // As TAS this would have an immediate operand and be refused. Caught here, it keeps an
        // operation of its own, apart from the opcodes that clear ok.
        if (op == 0x4AFC) {
            b.set(m68k_op::illegal_insn, 0, {}, {});
            return;
        }
        if (ss == 3) b.set(m68k_op::tas, 1, {}, b.ea(op, m68k_ea_data_alterable));
        else b.set(m68k_op::tst, size_field[ss], {}, b.ea(op, m68k_ea_data_alterable));
        return;
    case 0xC:
        if (ss < 2) {
            b.ok = false;
            return;
        }   // MULx.L / DIVx.L came later
        // The list is the destination here. Loads add (An)+ to the control modes, where stores add
        // -(An) and need an alterable address.
        b.set(m68k_op::movem, ss == 2 ? 2 : 4,
              b.ea(op, m68k_ea_control | m68k_mode_bit(M::postinc)), b.special(M::reglist));
        return;
    case 0xE: line_4_misc(b, op); return;
    default: b.ok = false; return;
    }
}

void line_5(builder& b, uint16_t op) {
    const unsigned ss = (op >> 6) & 3;
    if (ss == 3) {
        // 0101 cccc 11 mmm rrr: DBcc Dn,<label> when mode is 001, else Scc <ea>.
        b.d.cond = uint8_t((op >> 8) & 15);
        // DBcc can share the pattern because Scc cannot write to an address register, which is
        // what mode 001 would mean.
        if (((op >> 3) & 7) == 1) b.set(m68k_op::dbcc, 2, b.reg(M::dreg, op), b.special(M::branch));
        else b.set(m68k_op::scc, 1, {}, b.ea(op, m68k_ea_data_alterable));
        return;
    }
    // 0101 qqq d ss mmm rrr: ADDQ / SUBQ #q (q 0 = 8); byte size not on An.
    const uint8_t size = size_field[ss];
    auto dst = b.ea(op, size == 1 ? m68k_ea_data_alterable : m68k_ea_alterable);
    b.set((op & 0x0100) ? m68k_op::subq : m68k_op::addq, size, b.special(M::quick), dst);
    // $5048 has a zero field here and so adds 8 to A0.
    unsigned q = (op >> 9) & 7;
    b.d.quick = int8_t(q ? q : 8);
}

void line_6(builder& b, uint16_t op) {
    // 0110 cccc dddddddd: BRA (cond 0), BSR (cond 1), Bcc; displacement 0 means a word follows.
    const unsigned cond = (op >> 8) & 15;
    m68k_op kind = cond == 0 ? m68k_op::bra : cond == 1 ? m68k_op::bsr : m68k_op::bcc;
    // The displacement is signed: $66FE gives -2, a branch to itself. $FF is simply -1 here.
    b.d.quick = int8_t(op & 0xFF);
    b.d.cond = uint8_t(cond);
    // Size tells a byte displacement from a word one, but place_extension_words looks at quick, so
    // quick has to stay 0 when a word follows.
    b.set(kind, b.d.quick ? 1 : 2, b.special(M::branch), {});
}

void line_7(builder& b, uint16_t op) {
    // 0111 rrr0 dddddddd: MOVEQ #d,Dn
    if (op & 0x0100) {
        b.ok = false;
        return;
    }
    b.set(m68k_op::moveq, 4, b.special(M::quick), b.reg(M::dreg, op >> 9));
    // The cast keeps the sign: $72FF loads -1 into D1.
    b.d.quick = int8_t(op & 0xFF);
}

// Lines 8, 9, B, C, D share one shape: 1xxx rrr ooo mmm rrr, opmode ooo 000-010 <ea>,Dn,
// 100-110 Dn,<ea>, 011 / 111 the word / long form of the line's special operation.
void line_8(builder& b, uint16_t op) {
    const unsigned opmode = (op >> 6) & 7;
    const unsigned mode = (op >> 3) & 7;
    auto dn = b.reg(M::dreg, op >> 9);
    // Size 2 is that of the divisor; the dividend is the full 32 bits of Dn.
    if (opmode == 3 || opmode == 7) {
        b.set(opmode == 3 ? m68k_op::divu : m68k_op::divs, 2, b.ea(op, m68k_ea_data), dn);
        return;
    }
    if (opmode < 3) {
        b.set(m68k_op::or_, size_field[opmode], b.ea(op, m68k_ea_data), dn);
        return;
    }
    // OR to a register destination has no encoding in this direction, which leaves modes 000 and
    // 001 free for SBCD.
    if (mode < 2) {
        // 1000 yyy1 0000 mxxx: SBCD Dx,Dy or -(Ax),-(Ay); other opmodes came later
        if (opmode != 4) {
            b.ok = false;
            return;
        }
        // One mode bit decides for both operands: $8308 is SBCD -(A0),-(A1), with the source
        // register in the low bits.
        M m = mode ? M::predec : M::dreg;
        b.set(m68k_op::sbcd, 1, b.reg(m, op), b.reg(m, op >> 9));
        return;
    }
    // Opmodes 4, 5 and 6 become size indexes 0, 1 and 2.
    b.set(m68k_op::or_, size_field[opmode - 4], dn, b.ea(op, m68k_ea_memory_alterable));
}

void line_add_sub(builder& b, uint16_t op, m68k_op plain, m68k_op address, m68k_op extended) {
    const unsigned opmode = (op >> 6) & 7;
    const unsigned mode = (op >> 3) & 7;
    if (opmode == 3 || opmode == 7) {
        b.set(address, opmode == 3 ? 2 : 4, b.ea(op, m68k_ea_all), b.reg(M::areg, op >> 9));
        return;
    }
    // The mask gives the size for both directions, since opmodes 4-6 become 0-2. Opmodes 3 and 7
    // have returned already, so the zero entry is not picked.
    const uint8_t size = size_field[opmode & 3];
    auto dn = b.reg(M::dreg, op >> 9);
    if (opmode < 3) {
        b.set(plain, size, b.ea(op, size == 1 ? m68k_ea_data : m68k_ea_all), dn);
        return;
    }
    if (mode < 2) {
        // 1x01 yyy1 ss00 mxxx: ADDX / SUBX Dx,Dy or -(Ax),-(Ay)
        M m = mode ? M::predec : M::dreg;
        // The low bits name the source and bits 11-9 the destination: $D541 is ADDX.W D1,D2.
        b.set(extended, size, b.reg(m, op), b.reg(m, op >> 9));
        return;
    }
    b.set(plain, size, dn, b.ea(op, m68k_ea_memory_alterable));
}

void line_b(builder& b, uint16_t op) {
    const unsigned opmode = (op >> 6) & 7;
    if (opmode == 3 || opmode == 7) {
        b.set(m68k_op::cmpa, opmode == 3 ? 2 : 4, b.ea(op, m68k_ea_all), b.reg(M::areg, op >> 9));
        return;
    }
    const uint8_t size = size_field[opmode & 3];
    if (opmode < 3) {
        b.set(m68k_op::cmp, size, b.ea(op, size == 1 ? m68k_ea_data : m68k_ea_all),
              b.reg(M::dreg, op >> 9));
        return;
    }
    // Only mode 001 is taken from EOR here. Mode 000 stays with it, because EOR has no <ea>,Dn
    // form and this is its way to reach a data register.
    if (((op >> 3) & 7) == 1) {
        // 1011 xxx1 ss00 1yyy: CMPM (Ay)+,(Ax)+
        b.set(m68k_op::cmpm, size, b.reg(M::postinc, op), b.reg(M::postinc, op >> 9));
        return;
    }
    b.set(m68k_op::eor, size, b.reg(M::dreg, op >> 9), b.ea(op, m68k_ea_data_alterable));
}

void line_c(builder& b, uint16_t op) {
    const unsigned opmode = (op >> 6) & 7;
    const unsigned mode = (op >> 3) & 7;
    auto dn = b.reg(M::dreg, op >> 9);
    if (opmode == 3 || opmode == 7) {
        b.set(opmode == 3 ? m68k_op::mulu : m68k_op::muls, 2, b.ea(op, m68k_ea_data), dn);
        return;
    }
    if (opmode < 3) {
        b.set(m68k_op::and_, size_field[opmode], b.ea(op, m68k_ea_data), dn);
        return;
    }
    // AND to memory has no register destination, so modes 000 and 001 carry ABCD and EXG, told
    // apart by the opmode.
    if (mode < 2) {
        // 1100 xxx1 0000 myyy ABCD;  1100 xxx1 0100 0yyy EXG Dx,Dy;
        // 1100 xxx1 0100 1yyy EXG Ax,Ay;  1100 xxx1 1000 1yyy EXG Dx,Ay
        if (opmode == 4) {
            M m = mode ? M::predec : M::dreg;
            b.set(m68k_op::abcd, 1, b.reg(m, op), b.reg(m, op >> 9));
        } else if (opmode == 5) {
            M m = mode ? M::areg : M::dreg;
            // The register from bits 11-9 comes first here, the other way round from ABCD above.
            b.set(m68k_op::exg, 4, b.reg(m, op >> 9), b.reg(m, op));
        } else if (mode == 1) {
            // Opmode 6 is what remains, and it is the mixed exchange: $C189 swaps D0 and A1. The
            // same opmode with mode 000 has no instruction and is refused below.
            b.set(m68k_op::exg, 4, dn, b.reg(M::areg, op));
        } else {
            b.ok = false;
        }
        return;
    }
    b.set(m68k_op::and_, size_field[opmode - 4], dn, b.ea(op, m68k_ea_memory_alterable));
}

void line_e(builder& b, uint16_t op) {
    // Register:  1110 ccc d ss i tt rrr   Memory:  1110 0tt d 11 mmm rrr
    //   d: 0 right, 1 left;  i: 0 count #ccc (0 = 8), 1 count in Dccc;  tt: AS LS ROX RO
    static constexpr m68k_op right[4] = {m68k_op::asr, m68k_op::lsr, m68k_op::roxr, m68k_op::ror};
    static constexpr m68k_op left[4] = {m68k_op::asl, m68k_op::lsl, m68k_op::roxl, m68k_op::rol};
    const unsigned ss = (op >> 6) & 3;
    const bool to_left = (op & 0x0100) != 0;
    if (ss == 3) {
        if (op & 0x0800) {
            b.ok = false;
            return;
        }   // bit-field instructions came later
        // The memory form moves one word by one bit, so there is no count operand. Its type sits
        // in bits 10-9, not in bits 4-3 as in the register form.
        unsigned type = (op >> 9) & 3;
        b.set((to_left ? left : right)[type], 2, {}, b.ea(op, m68k_ea_memory_alterable));
        return;
    }
    unsigned type = (op >> 3) & 3;
    unsigned count = (op >> 9) & 7;
    m68k_operand src;
    // The same three bits are a register number or a count: $E548 has this bit clear and count 2,
    // so it is LSL.W #2,D0.
    if (op & 0x20) {
        src = b.reg(M::dreg, count);
    } else {
        src = b.special(M::quick);
        b.d.quick = int8_t(count ? count : 8);
    }
    b.set((to_left ? left : right)[type], size_field[ss], src, b.reg(M::dreg, op));
}

// Give every operand its extension-word count and position.
void place_extension_words(m68k_decoded& d) {
    // Reads d.size and d.quick, so both must be final before this runs. Register lists and branch
    // targets are counted here because m68k_ea_ext_words gives 0 for them.
    auto words = [&](const m68k_operand& o) -> unsigned {
        switch (o.mode) {
        case M::reglist: return 1;
        case M::branch: return d.quick == 0 ? 1 : 0;
        // A byte immediate still fills a whole extension word.
        case M::imm: return d.size == 4 ? 2 : 1;
        default: return m68k_ea_ext_words(o.mode, d.size);
        }
    };
    d.src.ext_words = uint8_t(words(d.src));
    d.dst.ext_words = uint8_t(words(d.dst));
    // Static bit operations: the bit number is one word whatever the operand size.
    bool static_bit = (d.op == m68k_op::btst || d.op == m68k_op::bchg || d.op == m68k_op::bclr ||
                       d.op == m68k_op::bset) &&
                      d.src.mode == M::imm;
    // Without this, BTST #n,Dn would count two words, because its size is 4.
    if (static_bit) d.src.ext_words = 1;
    if (static_bit) d.dst.ext_words = uint8_t(m68k_ea_ext_words(d.dst.mode, 1));
    // MOVEP: one displacement word; DBcc's branch word.
    if (d.op == m68k_op::movep) (d.to_memory ? d.dst : d.src).ext_words = 1;
    if (d.op == m68k_op::dbcc) d.dst.ext_words = 1;
    // The mask of MOVEM <ea>,list comes before the words of the effective address.
    if (d.op == m68k_op::movem && !d.to_memory) {
        // Positions count in words from the opcode at 0, and 0 also means that the operand has
        // none. For $4CA8, MOVEM.W d16(A0),list, the mask is word 1 and the displacement word 2.
        d.dst.ext_at = 1;
        d.src.ext_at = uint8_t(d.src.ext_words ? 2 : 0);
    } else {
        // Elsewhere the source words come first. MOVE.L #imm,abs.l, $23FC, has its source at word
        // 1 and its destination at word 3, four extension words in all.
        d.src.ext_at = uint8_t(d.src.ext_words ? 1 : 0);
        d.dst.ext_at = uint8_t(d.dst.ext_words ? 1 + d.src.ext_words : 0);
    }
    d.ext_words = uint8_t(d.src.ext_words + d.dst.ext_words);
}

}   // namespace

// In mode 7 the register bits choose the mode, and values 5-7 give none, which ea_at refuses. Both
// arguments are masked, so higher bits do no harm.
m68k_mode m68k_ea_mode(unsigned mode_bits, unsigned reg_bits) {
    static constexpr M modes[7] = {M::dreg,   M::areg, M::ind,  M::postinc,
                                   M::predec, M::disp, M::index};
    static constexpr M mode7[8] = {M::abs_w, M::abs_l, M::pc_disp, M::pc_index,
                                   M::imm,   M::none,  M::none,    M::none};
    mode_bits &= 7;
    return mode_bits < 7 ? modes[mode_bits] : mode7[reg_bits & 7];
}

// Size matters only for an immediate. Modes that need no extension word, registers and plain
// indirect ones among them, fall to the default 0.
unsigned m68k_ea_ext_words(m68k_mode mode, unsigned size) {
    switch (mode) {
    case M::disp:
    case M::index:
    case M::abs_w:
    case M::pc_disp:
    case M::pc_index: return 1;
    case M::abs_l: return 2;
    case M::imm: return size == 4 ? 2 : 1;
    default: return 0;
    }
}

// Works from the opcode word alone: extension words are counted and placed, not read. Lines A and
// F get operations of their own and do not clear ok.
m68k_decoded m68k_decode(uint16_t opcode) {
    builder b;
    switch (opcode >> 12) {
    case 0x0: line_0(b, opcode); break;
    case 0x1:
    case 0x2:
    case 0x3: line_move(b, opcode); break;
    case 0x4: line_4(b, opcode); break;
    case 0x5: line_5(b, opcode); break;
    case 0x6: line_6(b, opcode); break;
    case 0x7: line_7(b, opcode); break;
    case 0x8: line_8(b, opcode); break;
    case 0x9: line_add_sub(b, opcode, m68k_op::sub, m68k_op::suba, m68k_op::subx); break;
    case 0xA: b.set(m68k_op::line_a, 0, {}, {}); break;
    case 0xB: line_b(b, opcode); break;
    case 0xC: line_c(b, opcode); break;
    case 0xD: line_add_sub(b, opcode, m68k_op::add, m68k_op::adda, m68k_op::addx); break;
    case 0xE: line_e(b, opcode); break;
    case 0xF: b.set(m68k_op::line_f, 0, {}, {}); break;
    }
    // The reset comes before the opcode is stored, so a refused opcode keeps its number but none
    // of the operands, quick or cond left by its line function. Placing the extension words comes
    // last because it needs the final operands.
    if (!b.ok) b.d = m68k_decoded{};
    b.d.opcode = opcode;
    place_extension_words(b.d);
    return b.d;
}

// The table is indexed by the value of m68k_op and must keep its order. The assertion catches a
// missing or extra name but not two swapped ones. The entries b, db and s are stems to be
// completed with a condition name.
const char* m68k_op_name(m68k_op op) {
    // clang-format off
    static constexpr const char* names[] = {
        "illegal", "line_a", "line_f",
        "move", "movea", "moveq", "movem", "movep", "lea", "pea", "exg", "swap", "link", "unlk",
        "clr", "move", "move", "move", "move", "move",
        "add", "adda", "addi", "addq", "addx", "sub", "suba", "subi", "subq", "subx",
        "cmp", "cmpa", "cmpi", "cmpm", "neg", "negx", "ext", "mulu", "muls", "divu", "divs",
        "chk", "tst", "tas",
        "and", "andi", "or", "ori", "eor", "eori", "not",
        "andi", "andi", "ori", "ori", "eori", "eori",
        "asl", "asr", "lsl", "lsr", "roxl", "roxr", "rol", "ror",
        "btst", "bchg", "bclr", "bset",
        "abcd", "sbcd", "nbcd",
        "bra", "bsr", "b", "db", "s", "jmp", "jsr", "rts", "rtr", "rte", "trap", "trapv", "nop",
        "reset", "stop", "illegal",
    };
    // clang-format on
    static_assert(sizeof(names) / sizeof(names[0]) == unsigned(m68k_op::count_));
    // A value outside the enumeration gets the first name, illegal.
    return names[unsigned(op) < unsigned(m68k_op::count_) ? unsigned(op) : 0];
}

// Takes the condition field of bits 11-8 and ignores higher bits: $66FE has condition 6, ne, which
// completes the stem b to bne.
const char* m68k_condition_name(unsigned cond) {
    static constexpr const char* names[16] = {"t",  "f",  "hi", "ls", "cc", "cs", "ne", "eq",
                                              "vc", "vs", "pl", "mi", "ge", "lt", "gt", "le"};
    return names[cond & 15];
}
