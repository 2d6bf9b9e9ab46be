// Integer arithmetic and logic: ADD, SUB, CMP, AND, OR, EOR in all their forms, NEG, NEGX,
// NOT, TST, TAS, MULU, MULS, DIVU, DIVS, CHK.
#include "platform/m68k/m68k_internal.h"

namespace m68k {
namespace {

// Turns decoded arithmetic and logic instructions into handlers that execute them. select_arith
// switches on the operation, and the pick_ helpers turn the decoded size and addressing mode into
// template arguments, so the returned function has both fixed at compile time. When run, a handler
// takes the opcode word, reads its operands, computes the result with its flags, stores it where
// the operation has one, and charges the cycles. Handlers share the registers, flags and pc in
// core, so operand reads that step an address register or fetch extension words must keep their
// order.
enum alu_op { alu_add, alu_sub, alu_cmp, alu_and, alu_or, alu_eor };

// The source comes first and the destination second, so SUB and CMP compute d - s. CMP passes one
// more false than SUB because a compare must leave X alone.
template <int OP, int S> inline uint32_t alu(uint32_t s, uint32_t d) {
    if constexpr (OP == alu_add) return add_with_flags<S>(s, d, 0, false);
    else if constexpr (OP == alu_sub) return sub_with_flags<S>(s, d, 0, false);
    else if constexpr (OP == alu_cmp) return sub_with_flags<S>(s, d, 0, false, false);
    else {
        uint32_t r = OP == alu_and ? (s & d) : OP == alu_or ? (s | d) : (s ^ d);
        set_logic_flags<S>(r);
        return r;
    }
}

constexpr bool register_or_immediate(M m) { return m == M::dreg || m == M::areg || m == M::imm; }

// <ea>,Dn: byte and word 4 + ea; long 6 + ea, 8 + ea from a register or an immediate
// (CMP.L stays at 6 + ea).
template <int OP, int S, M SRC> void op_to_register(uint32_t op) {
    uint32_t& d = hold_for<SRC>(D(op >> 9));
    uint32_t s = read_ea<SRC, S>(op);
    // The register is cut to the operand size before the operation; write_sized then stores the
    // result at that same size.
    uint32_t r = alu<OP, S>(s, d & size_mask<S>);
    if constexpr (OP != alu_cmp) write_sized<S>(d, r);
    if constexpr (S != 4) use_cycles(4 + ea_time<SRC, S>());
    else if constexpr (OP == alu_cmp) use_cycles(6 + ea_time<SRC, S>());
    else use_cycles((register_or_immediate(SRC) ? 8 : 6) + ea_time<SRC, S>());
}

// Dn,<ea>: read-modify-write of memory (EOR also to Dn).
template <int OP, int S, M DST> void op_to_ea(uint32_t op) {
    uint32_t s = D(op >> 9) & size_mask<S>;
    // One location serves both the read and the write, so an (An)+ or -(An) destination steps its
    // register once per instruction.
    location<DST, S> dst(op);
    dst.write(alu<OP, S>(s, dst.read()));
    if constexpr (DST == M::dreg) use_cycles(S == 4 ? 8 : 4);
    else use_cycles((S == 4 ? 12 : 8) + ea_time<DST, S>());
}

// #imm,<ea>: the immediate comes before the destination's extension words.
template <int OP, int S, M DST> void op_immediate(uint32_t op) {
    uint32_t s = fetch_immediate_of(S);
    // Building the location may fetch words too, so it has to follow the immediate: ADDI.W
    // #5,8(A0) holds 5 first and then 8, and swapping the two lines would exchange them.
    location<DST, S> dst(op);
    uint32_t r = alu<OP, S>(s, dst.read());
    if constexpr (OP != alu_cmp) dst.write(r);
    if constexpr (DST == M::dreg) {
        use_cycles(S != 4 ? 8 : OP == alu_cmp ? 14 : 16);
    } else if constexpr (OP == alu_cmp) {
        use_cycles((S == 4 ? 12 : 8) + ea_time<DST, S>());
    } else {
        use_cycles((S == 4 ? 20 : 12) + ea_time<DST, S>());
    }
}

// ADDA, SUBA: the whole address register, a word source sign-extended; no flags.
template <bool SUB, int S, M SRC> void op_address(uint32_t op) {
    uint32_t& a = hold_for<SRC>(A(op >> 9));
    uint32_t s = sign_extend<S>(read_ea<SRC, S>(op));
    // The register's value is taken here, after the source access. ADDA.L (A0)+,A0 with A0 = $1000
    // and 5 in memory therefore adds 5 to $1004 and leaves $1009.
    a = SUB ? a - s : a + s;
    if constexpr (S == 2) use_cycles(8 + ea_time<SRC, S>());
    else use_cycles((register_or_immediate(SRC) ? 8 : 6) + ea_time<SRC, S>());
}

template <int S, M SRC> void op_cmpa(uint32_t op) {
    uint32_t& a = hold_for<SRC>(A(op >> 9));
    uint32_t s = sign_extend<S>(read_ea<SRC, S>(op));
    // The compare covers 32 bits even for a word source, which was sign-extended above: CMPA.W
    // #$FFFF compares with $FFFFFFFF.
    sub_with_flags<4>(s, a, 0, false, false);
    use_cycles(6 + ea_time<SRC, S>());
}

// ADDQ, SUBQ #1-8: to An on all 32 bits without flags.
template <bool SUB, int S, M DST> void op_quick(uint32_t op) {
    // A count field of 0 stands for 8, and the modulo also drops the opcode bits above the field.
    // With field 0, op >> 9 is 40, giving 39 % 8 + 1 = 8; with field 3 it is 43, giving 42 % 8 + 1
    // = 3.
    uint32_t q = ((op >> 9) - 1) % 8 + 1;
    if constexpr (DST == M::areg) {
        uint32_t& a = A(op);
        a = SUB ? a - q : a + q;
        use_cycles(8);
    } else {
        location<DST, S> dst(op);
        uint32_t d = dst.read();
        dst.write(SUB ? sub_with_flags<S>(q, d, 0, false) : add_with_flags<S>(q, d, 0, false));
        if constexpr (DST == M::dreg) use_cycles(S == 4 ? 8 : 4);
        else use_cycles((S == 4 ? 12 : 8) + ea_time<DST, S>());
    }
}

// ADDX, SUBX: Dy,Dx or -(Ay),-(Ax); Z is only ever cleared.
template <bool SUB, int S, bool MEMORY> void op_extended(uint32_t op) {
    if constexpr (MEMORY) {
        // The source register steps before the destination's. If both are A0 = $1002, a byte
        // operation reads its source at $1001 and its destination at $1000.
        uint32_t s = read_mem<S>(ea_address<M::predec, S>(op));
        uint32_t a = ea_address<M::predec, S>(op >> 9);
        uint32_t d = read_mem<S>(a);
        // Writing through the saved address avoids a second decrement. X goes in as carry or
        // borrow and comes out for the next part of a longer number: adding $0001 to $00FF by
        // bytes gives $00 with X set, then $00 + $00 + 1 = $01.
        write_mem<S>(a, SUB ? sub_with_flags<S>(s, d, core.x, true)
                            : add_with_flags<S>(s, d, core.x, true));
        use_cycles(S == 4 ? 30 : 18);
    } else {
        uint32_t s = D(op) & size_mask<S>;
        uint32_t d = D(op >> 9) & size_mask<S>;
        write_dreg<S>(op >> 9, SUB ? sub_with_flags<S>(s, d, core.x, true)
                                   : add_with_flags<S>(s, d, core.x, true));
        use_cycles(S == 4 ? 8 : 4);
    }
}

// The source is read and its register stepped first, so CMPM.B (A0)+,(A0)+ compares the byte at A0
// with the one after it. The flags come from destination minus source.
template <int S> void op_cmpm(uint32_t op) {
    uint32_t s = read_mem<S>(ea_address<M::postinc, S>(op));
    uint32_t d = read_mem<S>(ea_address<M::postinc, S>(op >> 9));
    sub_with_flags<S>(s, d, 0, false, false);
    use_cycles(S == 4 ? 20 : 12);
}

enum unary_op { unary_neg, unary_negx, unary_not };

template <int OP, int S, M DST> void op_unary(uint32_t op) {
    location<DST, S> dst(op);
    uint32_t d = dst.read();
    uint32_t r;
    // The operand is passed as the source and 0 as the destination, which gives 0 - d. A byte of
    // $01 becomes $FF with a borrow; an operand of 0 is the one case without a borrow.
    if constexpr (OP == unary_neg) r = sub_with_flags<S>(d, 0, 0, false);
    else if constexpr (OP == unary_negx) r = sub_with_flags<S>(d, 0, core.x, true);
    else {
        // For bytes and words the complement also sets the bits above the operand, so the flags
        // and the write must both go by size S.
        r = ~d;
        set_logic_flags<S>(r);
    }
    dst.write(r);
    if constexpr (DST == M::dreg) use_cycles(S == 4 ? 6 : 4);
    else use_cycles((S == 4 ? 12 : 8) + ea_time<DST, S>());
}

template <int S, M DST> void op_tst(uint32_t op) {
    set_logic_flags<S>(read_ea<DST, S>(op));
    use_cycles(4 + ea_time<DST, S>());
}

template <M DST> void op_tas(uint32_t op) {
    location<DST, 1> dst(op);
    uint32_t d = dst.read();
    // The flags describe the value before bit 7 is set: a byte of $00 sets Z and is then stored as
    // $80.
    set_logic_flags<1>(d);
    dst.write(d | 0x80);
    use_cycles(DST == M::dreg ? 4 : 10 + ea_time<DST, 1>());
}

// MULU: 38 + 2 per set bit of the source. MULS: 38 + 2 per change between neighbouring bits
// of the source with a 0 appended below bit 0.
template <bool SIGNED, M SRC> void op_mul(uint32_t op) {
    uint32_t s = read_ea<SRC, 2>(op);
    uint32_t& d = D(op >> 9);
    uint32_t r;
    int n;
    if constexpr (SIGNED) {
        r = uint32_t(int32_t(int16_t(d)) * int32_t(int16_t(s)));
        // The mask drops the bit shifted out above bit 15. A source of $FFFF has one change, at
        // bit 0, and costs 40 plus the operand; $5555 changes at all 16 places and costs 70.
        n = __builtin_popcount((s ^ (s << 1)) & 0xFFFF);
    } else {
        // Both factors are at most $FFFF, so the product, at most $FFFE0001, fits in 32 unsigned
        // bits.
        r = (d & 0xFFFF) * s;
        n = __builtin_popcount(s);
    }
    d = r;
    set_logic_flags<4>(r);
    use_cycles(38 + 2 * n + ea_time<SRC, 2>());
}

// Division times follow the processor's shift-and-subtract microcode: a step costs more
// when it does not subtract. An overflow is found before the loop and is quick.
int divu_time(uint32_t dividend, uint32_t divisor) {
    // The quotient needs more than 16 bits exactly when the high word reaches the divisor:
    // $00020000 / 2 is $10000.
    if ((dividend >> 16) >= divisor) return 10;
    int t = 76;
    uint32_t shifted_divisor = divisor << 16;
    for (int i = 0; i < 15; i++) {
        // A bit shifted out means the true 33-bit value exceeds the shifted divisor, so the
        // subtraction is certain and its wrapped 32-bit result is right. $80000000 with divisor
        // $8001 shifts to 0 with carry, and 0 - $80010000 gives $7FFF0000.
        bool carry = (dividend & 0x80000000u) != 0;
        dividend <<= 1;
        if (carry) {
            dividend -= shifted_divisor;
        } else {
            // A step without carry costs 4 more, or 2 more if it still subtracts, so the 15 steps
            // keep the total between 76 and 136.
            t += 4;
            if (dividend >= shifted_divisor) {
                dividend -= shifted_divisor;
                t -= 2;
            }
        }
    }
    return t;
}

int divs_time(int32_t dividend, int16_t divisor) {
    int t = dividend < 0 ? 14 : 12;
    // Negating as unsigned keeps $80000000 defined; its magnitude is $80000000 again.
    uint32_t abs_dividend = dividend < 0 ? 0u - uint32_t(dividend) : uint32_t(dividend);
    uint32_t abs_divisor = divisor < 0 ? uint32_t(-int32_t(divisor)) : uint32_t(divisor);
    // This early exit compares magnitudes, so it catches quotients of 65536 and up. 40000 / 1
    // passes it and is charged the full time, although op_div then reports an overflow.
    if ((abs_dividend >> 16) >= abs_divisor) return t + 4;
    uint32_t quotient = abs_dividend / abs_divisor;
    t += 110;
    if (divisor >= 0) t += dividend >= 0 ? -2 : 2;
    // Each clear bit from 15 down to 1 of the quotient's magnitude adds 2; bit 0 does not count.
    // For 100 / 7 the quotient 14 has 12 such bits, so the total is 12 + 110 - 2 + 24 = 144.
    for (int i = 0; i < 15; i++, quotient <<= 1)
        if (!(quotient & 0x8000)) t += 2;
    return t;
}

constexpr int zero_divide_time = 38;

// DIVU, DIVS: a zero divisor traps with the next instruction's address; an overflow sets V,
// clears C and keeps the register, N and Z. DIVS of $80000000 by -1 is such an overflow.
template <bool SIGNED, M SRC> void op_div(uint32_t op) {
    uint32_t s = read_ea<SRC, 2>(op);
    uint32_t& d = D(op >> 9);
    // This test must precede the divisions below, which are undefined in C++ for a zero divisor.
    // The operand has been read by now, so pc is already past its extension words.
    if (s == 0) {
        core.c = 0;
        exception(vector_zero_divide, core.pc);
        use_cycles(zero_divide_time + ea_time<SRC, 2>());
        return;
    }
    int t;
    bool overflow;
    uint32_t quotient, remainder;
    if constexpr (SIGNED) {
        // 64 bits hold the quotient of $80000000 by -1, which is 2147483648 and would overflow
        // int32_t; the range test below then sees it as too large.
        int64_t dividend = int32_t(d), divisor = int16_t(s);
        int64_t q = dividend / divisor;
        t = divs_time(int32_t(d), int16_t(s));
        overflow = q < -32768 || q > 32767;
        quotient = uint32_t(q);
        remainder = uint32_t(dividend % divisor);
    } else {
        uint32_t q = d / s;
        t = divu_time(d, s);
        overflow = q > 0xFFFF;
        quotient = q;
        remainder = d % s;
    }
    core.c = 0;
    if (overflow) {
        core.v = 1;
    } else {
        // The remainder goes in the high word and the quotient in the low one. C++ division
        // truncates toward zero, so the remainder takes the dividend's sign: -7 / 2 gives -3 and
        // -1, stored as $FFFFFFFD.
        d = remainder << 16 | (quotient & 0xFFFF);
        set_nz<2>(quotient);
        core.v = 0;
    }
    use_cycles(t + ea_time<SRC, 2>());
}

// CHK: Dn.W against 0 and the bound, both signed. Z follows Dn.W, V and C are cleared; N is
// set below 0, cleared above the bound and kept within bounds. The trap takes 38 cycles
// plus the operand's, 40 when Dn is negative and the processor's test of Dn - bound (which
// wraps at 16 bits) did not already find it above the bound.
template <M SRC> void op_chk(uint32_t op) {
    int16_t bound = int16_t(read_ea<SRC, 2>(op));
    int16_t dn = int16_t(D(op >> 9));
    set_z(dn == 0);
    core.v = 0;
    core.c = 0;
    if (dn < 0 || dn > bound) {
        // N is settled before the exception, so that the status register saved by the trap
        // includes it.
        set_n(dn < 0);
        // With Dn = -32768 and a bound of 1 the difference wraps to 32767, so the trap takes 38;
        // with Dn = -1 and a bound of 5 it is -6 and takes 40.
        bool found_above = dn > bound || int16_t(uint16_t(dn - bound)) > 0;
        exception(vector_chk, core.pc);
        use_cycles((found_above ? 38 : 40) + ea_time<SRC, 2>());
        return;
    }
    use_cycles(10 + ea_time<SRC, 2>());
}

// Size and mode reach the lambdas as objects whose type carries the value, which is what lets a
// run-time field choose a template instance.
template <int OP> handler pick_to_register(const m68k_decoded& d) {
    return with_size(d.size, [&](auto s) {
        return with_mode(d.src.mode, [&](auto src) -> handler {
            return op_to_register<OP, s.value, src.value>;
        });
    });
}
template <int OP> handler pick_to_ea(const m68k_decoded& d) {
    return with_size(d.size, [&](auto s) {
        // The mask limits the choice to modes that can be written as data; source operands use
        // with_mode without one.
        return with_mode<m68k_ea_data_alterable>(
            d.dst.mode, [&](auto dst) -> handler { return op_to_ea<OP, s.value, dst.value>; });
    });
}
// ADD, SUB, AND, OR: <ea>,Dn when the destination is Dn, else Dn,<ea>.
template <int OP> handler pick_two_way(const m68k_decoded& d) {
    return d.dst.mode == M::dreg ? pick_to_register<OP>(d) : pick_to_ea<OP>(d);
}
template <int OP> handler pick_immediate(const m68k_decoded& d) {
    return with_size(d.size, [&](auto s) {
        return with_mode<m68k_ea_data_alterable>(
            d.dst.mode, [&](auto dst) -> handler { return op_immediate<OP, s.value, dst.value>; });
    });
}
template <bool SUB> handler pick_address(const m68k_decoded& d) {
    return with_mode(d.src.mode, [&](auto src) -> handler {
        return d.size == 2 ? op_address<SUB, 2, src.value> : op_address<SUB, 4, src.value>;
    });
}
template <bool SUB> handler pick_quick(const m68k_decoded& d) {
    return with_size(d.size, [&](auto s) {
        // This mask also admits An, which op_quick handles in a branch of its own.
        return with_mode<m68k_ea_alterable>(
            d.dst.mode, [&](auto dst) -> handler { return op_quick<SUB, s.value, dst.value>; });
    });
}
template <bool SUB> handler pick_extended(const m68k_decoded& d) {
    // The source mode alone decides, since both operands share one form.
    bool memory = d.src.mode == M::predec;
    return with_size(d.size, [&](auto s) -> handler {
        return memory ? op_extended<SUB, s.value, true> : op_extended<SUB, s.value, false>;
    });
}
template <int OP> handler pick_unary(const m68k_decoded& d) {
    return with_size(d.size, [&](auto s) {
        return with_mode<m68k_ea_data_alterable>(
            d.dst.mode, [&](auto dst) -> handler { return op_unary<OP, s.value, dst.value>; });
    });
}
template <bool SIGNED> handler pick_mul(const m68k_decoded& d) {
    return with_mode(d.src.mode,
                     [](auto src) -> handler { return op_mul<SIGNED, decltype(src)::value>; });
}
template <bool SIGNED> handler pick_div(const m68k_decoded& d) {
    return with_mode(d.src.mode,
                     [](auto src) -> handler { return op_div<SIGNED, decltype(src)::value>; });
}

}   // namespace

// Choosing a handler executes nothing and leaves core untouched. An operation outside this group
// yields a null pointer, so the result needs a check before it is called.
handler select_arith(const m68k_decoded& d) {
    switch (d.op) {
    case m68k_op::add: return pick_two_way<alu_add>(d);
    case m68k_op::sub: return pick_two_way<alu_sub>(d);
    case m68k_op::and_: return pick_two_way<alu_and>(d);
    case m68k_op::or_: return pick_two_way<alu_or>(d);
    // CMP goes straight to the register form and EOR to the <ea> form, since each has just that
    // one direction.
    case m68k_op::cmp: return pick_to_register<alu_cmp>(d);
    case m68k_op::eor: return pick_to_ea<alu_eor>(d);
    case m68k_op::addi: return pick_immediate<alu_add>(d);
    case m68k_op::subi: return pick_immediate<alu_sub>(d);
    case m68k_op::andi: return pick_immediate<alu_and>(d);
    case m68k_op::ori: return pick_immediate<alu_or>(d);
    case m68k_op::eori: return pick_immediate<alu_eor>(d);
    case m68k_op::cmpi: return pick_immediate<alu_cmp>(d);
    case m68k_op::adda: return pick_address<false>(d);
    case m68k_op::suba: return pick_address<true>(d);
    case m68k_op::cmpa:
        return with_mode(d.src.mode, [&](auto src) -> handler {
            return d.size == 2 ? op_cmpa<2, src.value> : op_cmpa<4, src.value>;
        });
    case m68k_op::addq: return pick_quick<false>(d);
    case m68k_op::subq: return pick_quick<true>(d);
    case m68k_op::addx: return pick_extended<false>(d);
    case m68k_op::subx: return pick_extended<true>(d);
    case m68k_op::cmpm:
        return with_size(d.size, [](auto s) -> handler { return op_cmpm<decltype(s)::value>; });
    case m68k_op::neg: return pick_unary<unary_neg>(d);
    case m68k_op::negx: return pick_unary<unary_negx>(d);
    case m68k_op::not_: return pick_unary<unary_not>(d);
    case m68k_op::tst:
        return with_size(d.size, [&](auto s) {
            return with_mode(d.dst.mode,
                             [&](auto dst) -> handler { return op_tst<s.value, dst.value>; });
        });
    case m68k_op::tas:
        return with_mode<m68k_ea_data_alterable>(
            d.dst.mode, [](auto dst) -> handler { return op_tas<decltype(dst)::value>; });
    case m68k_op::mulu: return pick_mul<false>(d);
    case m68k_op::muls: return pick_mul<true>(d);
    case m68k_op::divu: return pick_div<false>(d);
    case m68k_op::divs: return pick_div<true>(d);
    case m68k_op::chk:
        return with_mode(d.src.mode,
                         [](auto src) -> handler { return op_chk<decltype(src)::value>; });
    default: return nullptr;
    }
}

}   // namespace m68k
