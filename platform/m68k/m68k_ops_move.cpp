// Data movement: MOVE, MOVEA, MOVEQ, MOVEM, MOVEP, LEA, PEA, EXG, SWAP, EXT, LINK, UNLK, CLR.
#include "platform/m68k/m68k_internal.h"

namespace m68k {
namespace {

// Destination part of a MOVE: -(An) costs the same as (An).
template <M MODE, int S> constexpr int move_destination_time() {
    return MODE == M::predec ? ea_time<M::ind, S>() : ea_time<MODE, S>();
}

// MOVE never reads its destination; a long to -(An) is stored low word first.
template <int S, M SRC, M DST> void op_move(uint32_t op) {
    const unsigned reg = op >> 9;
    if constexpr (DST == M::dreg) {
        uint32_t& d = hold_for<SRC>(D(reg));
        uint32_t v = read_ea<SRC, S>(op);
        set_logic_flags<S>(v);
        write_sized<S>(d, v);
    } else {
        // Only a destination through An needs its register after the source is read.
        constexpr M held = uses_address_register(DST) ? SRC : M::dreg;
        uint32_t& an = hold_for<held>(A(reg));
        uint32_t v = read_ea<SRC, S>(op);
        set_logic_flags<S>(v);
        uint32_t a = ea_address_via<DST, S>(an, reg);
        if constexpr (S == 4 && DST == M::predec) write_long_descending(a, v);
        else write_mem<S>(a, v);
    }
    use_cycles(4 + ea_time<SRC, S>() + move_destination_time<DST, S>());
}

template <int S, M SRC> void op_movea(uint32_t op) {
    uint32_t& a = hold_for<SRC>(A(op >> 9));
    a = sign_extend<S>(read_ea<SRC, S>(op));
    use_cycles(4 + ea_time<SRC, S>());
}

void op_moveq(uint32_t op) {
    uint32_t v = sign_extend<1>(op);
    D(op >> 9) = v;
    set_logic_flags<4>(v);
    use_cycles(4);
}

// LEA and PEA: the control modes' address times.
template <M SRC> constexpr int address_time() { return m68k_address_time(SRC); }

template <M SRC> void op_lea(uint32_t op) {
    A(op >> 9) = ea_address<SRC, 4>(op);
    use_cycles(address_time<SRC>());
}

template <M SRC> void op_pea(uint32_t op) {
    uint32_t a = ea_address<SRC, 4>(op);
    uint32_t sp = A(7) - 4;
    A(7) = sp;
    write32(sp, a);
    use_cycles(address_time<SRC>() + 8);
}

// EXG: opmode 01000 Dx,Dy; 01001 Ax,Ay; 10001 Dx,Ay.
template <unsigned FIRST, unsigned SECOND> void op_exg(uint32_t op) {
    uint32_t& x = core.r[FIRST + ((op >> 9) & 7)];
    uint32_t& y = core.r[SECOND + (op & 7)];
    uint32_t t = x;
    x = y;
    y = t;
    use_cycles(6);
}

void op_swap(uint32_t op) {
    uint32_t& d = D(op);
    d = d << 16 | d >> 16;
    set_logic_flags<4>(d);
    use_cycles(4);
}

template <int S> void op_ext(uint32_t op) {
    uint32_t& d = D(op);
    if constexpr (S == 2) {
        write_dreg<2>(op, sign_extend<1>(d));
    } else {
        d = sign_extend<2>(d);
    }
    set_logic_flags<S>(d);
    use_cycles(4);
}

// LINK An,#d: push An (LINK A7 pushes A7 as it was before the push), An = SP, SP += d.
void op_link(uint32_t op) {
    uint32_t disp = sign_extend<2>(fetch16());
    uint32_t old = A(op);
    uint32_t sp = A(7) - 4;
    A(7) = sp;
    write32(sp, old);
    A(op) = sp;
    A(7) += disp;
    use_cycles(16);
}

void op_unlk(uint32_t op) {
    uint32_t sp = A(op);
    uint32_t v = read32(sp);
    A(7) = sp + 4;
    A(op) = v;
    use_cycles(12);
}

// CLR writes without reading.
template <int S, M DST> void op_clr(uint32_t op) {
    if constexpr (DST == M::dreg) write_dreg<S>(op, 0);
    else write_mem<S>(ea_address<DST, S>(op), 0);
    set_nz<4>(0);
    core.v = 0;
    core.c = 0;
    if constexpr (DST == M::dreg) use_cycles(S == 4 ? 6 : 4);
    else use_cycles((S == 4 ? 12 : 8) + ea_time<DST, S>());
}

// MOVEM times: the mode's base, plus 4 per word or 8 per long register.
template <M MODE> constexpr int movem_base() { return m68k_movem_base(MODE); }

// Registers to memory. With -(An) the mask runs A7..D0 from bit 0 and each long goes out
// low word first; An is written once at the end (a listed An is stored with its old value).
template <int S, M DST> void op_movem_to_memory(uint32_t op) {
    uint32_t mask = fetch16();
    int count = 0;
    if constexpr (DST == M::predec) {
        uint32_t a = A(op);
        for (uint32_t m = mask; m; m &= m - 1, count++) {
            uint32_t v = core.r[15 - __builtin_ctz(m)];
            a -= S;
            if constexpr (S == 4) write_long_descending(a, v);
            else write16(a, v);
        }
        A(op) = a;
    } else {
        uint32_t a = ea_address<DST, S>(op);
        for (uint32_t m = mask; m; m &= m - 1, count++, a += S)
            write_mem<S>(a, core.r[__builtin_ctz(m)]);
    }
    use_cycles(movem_base<DST>() + count * (S == 4 ? 8 : 4));
}

// Memory to registers, D0 first; words are sign-extended to the whole register. With (An)+
// An gets its final address once at the end, whatever was loaded into it.
template <int S, M SRC> void op_movem_to_registers(uint32_t op) {
    uint32_t mask = fetch16();
    uint32_t a = SRC == M::postinc ? A(op) : ea_address<SRC, S>(op);
    int count = 0;
    for (uint32_t m = mask; m; m &= m - 1, count++, a += S)
        core.r[__builtin_ctz(m)] = sign_extend<S>(read_mem<S>(a));
    if constexpr (SRC == M::postinc) A(op) = a;
    use_cycles(movem_base<SRC>() + 4 + count * (S == 4 ? 8 : 4));
}

// MOVEP: the bytes of Dn, most significant first, at every other address.
template <int S, bool TO_MEMORY> void op_movep(uint32_t op) {
    uint32_t a = A(op) + sign_extend<2>(fetch16());
    uint32_t& d = D(op >> 9);
    if constexpr (TO_MEMORY) {
        for (int shift = S * 8 - 8; shift >= 0; shift -= 8, a += 2) write8(a, d >> shift);
    } else {
        uint32_t v = 0;
        for (int k = 0; k < S; k++, a += 2) v = v << 8 | read8(a);
        write_dreg<S>(op >> 9, v);
    }
    use_cycles(S == 4 ? 24 : 16);
}

}   // namespace

handler select_move(const m68k_decoded& d) {
    switch (d.op) {
    case m68k_op::move:
        return with_size(d.size, [&](auto s) {
            return with_mode(d.src.mode, [&](auto src) {
                return with_mode<m68k_ea_data_alterable>(d.dst.mode, [&](auto dst) -> handler {
                    return op_move<s.value, src.value, dst.value>;
                });
            });
        });
    case m68k_op::movea:
        if (d.size == 2)
            return with_mode(d.src.mode,
                             [](auto src) -> handler { return op_movea<2, src.value>; });
        return with_mode(d.src.mode, [](auto src) -> handler { return op_movea<4, src.value>; });
    case m68k_op::moveq: return op_moveq;
    case m68k_op::lea:
        return with_mode<m68k_ea_control>(d.src.mode,
                                          [](auto src) -> handler { return op_lea<src.value>; });
    case m68k_op::pea:
        return with_mode<m68k_ea_control>(d.src.mode,
                                          [](auto src) -> handler { return op_pea<src.value>; });
    case m68k_op::exg:
        if (d.src.mode == M::areg) return op_exg<8, 8>;
        return d.dst.mode == M::areg ? op_exg<0, 8> : op_exg<0, 0>;
    case m68k_op::swap: return op_swap;
    case m68k_op::ext: return d.size == 2 ? op_ext<2> : op_ext<4>;
    case m68k_op::link: return op_link;
    case m68k_op::unlk: return op_unlk;
    case m68k_op::clr:
        return with_size(d.size, [&](auto s) {
            return with_mode<m68k_ea_data_alterable>(
                d.dst.mode, [&](auto dst) -> handler { return op_clr<s.value, dst.value>; });
        });
    case m68k_op::movem:
        if (d.to_memory) {
            return with_mode<m68k_ea_control | m68k_mode_bit(M::predec)>(
                d.dst.mode, [&](auto dst) -> handler {
                    return d.size == 2 ? op_movem_to_memory<2, dst.value>
                                       : op_movem_to_memory<4, dst.value>;
                });
        }
        return with_mode<m68k_ea_control | m68k_mode_bit(M::postinc)>(
            d.src.mode, [&](auto src) -> handler {
                return d.size == 2 ? op_movem_to_registers<2, src.value>
                                   : op_movem_to_registers<4, src.value>;
            });
    case m68k_op::movep:
        if (d.to_memory) return d.size == 2 ? op_movep<2, true> : op_movep<4, true>;
        return d.size == 2 ? op_movep<2, false> : op_movep<4, false>;
    default: return nullptr;
    }
}

}   // namespace m68k
