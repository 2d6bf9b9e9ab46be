// Shifts and rotates, bit operations and BCD arithmetic.
#include "platform/m68k/m68k_internal.h"

namespace m68k {
namespace {

enum shift_type { shift_as, shift_ls, shift_rox, shift_ro };

// One shift or rotate of a w-bit value by n (0-63), with all its flags. Worked in 64 bits
// so that a long and its extend bit fit side by side.
template <int TYPE, bool LEFT, int S> uint32_t shift(uint32_t v, unsigned n) {
    constexpr unsigned w = S * 8;
    constexpr uint64_t mask = size_mask<S>;
    const uint64_t value = v & mask;
    const bool sign = (v & size_msb<S>) != 0;
    uint64_t r = value;
    core.v = 0;
    if constexpr (TYPE == shift_rox) {
        unsigned k = n % (w + 1);
        if (k) {
            uint64_t ring = uint64_t(core.x) << w | value;
            constexpr uint64_t ring_mask = (uint64_t(1) << (w + 1)) - 1;
            ring = LEFT ? (ring << k | ring >> (w + 1 - k)) : (ring >> k | ring << (w + 1 - k));
            ring &= ring_mask;
            core.x = (ring >> w) & 1;
            r = ring & mask;
        }
        core.c = core.x;
    } else if constexpr (TYPE == shift_ro) {
        unsigned k = n % w;
        if (k)
            r = (LEFT ? (value << k | value >> (w - k)) : (value >> k | value << (w - k))) & mask;
        core.c = n == 0 ? 0 : LEFT ? (r & 1) : ((r >> (w - 1)) & 1);
    } else if (n == 0) {
        core.c = 0;
    } else if constexpr (LEFT) {
        if (n < w) {
            r = (value << n) & mask;
            core.c = (value >> (w - n)) & 1;
        } else {
            r = 0;
            core.c = n == w ? (value & 1) : 0;
        }
        core.x = core.c;
        if constexpr (TYPE == shift_as) {
            // V: the sign changed at some step, i.e. the top n + 1 bits were not all equal.
            if (n < w) {
                uint64_t top = (((uint64_t(1) << (n + 1)) - 1) << (w - 1 - n)) & mask;
                core.v = (value & top) != 0 && (value & top) != top;
            } else {
                core.v = value != 0;
            }
        }
    } else {
        const bool fill = TYPE == shift_as && sign;
        if (n < w) {
            r = value >> n;
            if (fill) r |= (mask << (w - n)) & mask;
            core.c = (value >> (n - 1)) & 1;
        } else {
            r = fill ? mask : 0;
            core.c = (TYPE == shift_as || n == w) ? ((value >> (w - 1)) & 1) : 0;
        }
        core.x = core.c;
    }
    set_nz<S>(uint32_t(r));
    return uint32_t(r);
}

// Register forms: count #1-8 or Dc & 63; byte and word 6 + 2n, long 8 + 2n.
template <int TYPE, bool LEFT, int S, bool COUNT_IN_REGISTER> void op_shift_register(uint32_t op) {
    unsigned n = COUNT_IN_REGISTER ? (D(op >> 9) & 63) : ((op >> 9) - 1) % 8 + 1;
    write_dreg<S>(op, shift<TYPE, LEFT, S>(D(op), n));
    use_cycles((S == 4 ? 8 : 6) + 2 * int(n));
}

// Memory forms: one word shifted by one bit.
template <int TYPE, bool LEFT, M DST> void op_shift_memory(uint32_t op) {
    location<DST, 2> dst(op);
    dst.write(shift<TYPE, LEFT, 2>(dst.read(), 1));
    use_cycles(8 + ea_time<DST, 2>());
}

enum bit_op { bit_tst, bit_chg, bit_clr, bit_set };

// Bit number from Dn (dynamic) or the first extension word (static); modulo 32 on a data
// register, modulo 8 on a memory byte. Z is the old bit inverted.
template <int OP, bool DYNAMIC, M DST> void op_bit(uint32_t op) {
    uint32_t number = DYNAMIC ? D(op >> 9) : fetch16();
    constexpr int S = DST == M::dreg ? 4 : 1;
    const unsigned bit = number & (S == 4 ? 31 : 7);
    location<DST, S> dst(op);
    uint32_t d = dst.read();
    set_z(!((d >> bit) & 1));
    if constexpr (OP == bit_chg) dst.write(d ^ (1u << bit));
    else if constexpr (OP == bit_clr) dst.write(d & ~(1u << bit));
    else if constexpr (OP == bit_set) dst.write(d | (1u << bit));
    constexpr int fixed = DYNAMIC ? 0 : 4;   // the static forms fetch the bit number
    if constexpr (DST == M::dreg) {
        int high = bit >= 16 ? 2 : 0;
        if constexpr (OP == bit_tst) use_cycles(6 + fixed);
        else if constexpr (OP == bit_clr) use_cycles(8 + fixed + high);
        else use_cycles(6 + fixed + high);
    } else if constexpr (OP == bit_tst) {
        use_cycles((DST == M::imm ? 6 : 4) + fixed + ea_time<DST, 1>());
    } else {
        use_cycles(8 + fixed + ea_time<DST, 1>());
    }
}

// BCD: destination + source + X and destination - source - X in binary, then corrected
// digit by digit as the processor does (also for digits above 9). N is bit 7 of the result;
// Z is only ever cleared, so that a chain over several bytes tests the whole number.
// V: for ABCD and SBCD the value translated code gives it (ABCD: N; SBCD: N unless the low
// digit borrowed, then 0), which verification compares; NBCD has the processor's
// (bit 7 turned from 0 to 1 by the correction).
uint32_t bcd_add(uint32_t s, uint32_t d) {
    uint32_t binary = s + d + core.x;
    uint32_t res = binary;
    if ((s & 0x0F) + (d & 0x0F) + core.x > 9) res += 0x06;
    bool carry = res > 0x9F;
    if (carry) res += 0x60;
    core.x = core.c = carry;
    set_n((res >> 7) & 1);
    core.v = flag_n();
    if (res & 0xFF) set_z(false);
    return res & 0xFF;
}

template <bool NEGATE> uint32_t bcd_sub(uint32_t s, uint32_t d) {
    uint32_t binary = d - s - core.x;
    uint32_t res = binary;
    bool low_borrow = (d & 0x0F) < (s & 0x0F) + core.x;
    if (low_borrow) res -= 0x06;
    if (binary & 0x100) res -= 0x60;
    bool borrow = ((binary | res) & 0x100) != 0;   // also when the low correction went below 0
    core.x = core.c = borrow;
    set_n((res >> 7) & 1);
    if (NEGATE) core.v = ((binary & ~res) >> 7) & 1;
    else core.v = low_borrow ? 0 : flag_n();
    if (res & 0xFF) set_z(false);
    return res & 0xFF;
}

// ABCD, SBCD: Dy,Dx (6) or -(Ay),-(Ax) (18), source read first.
template <bool SUB, bool MEMORY> void op_bcd(uint32_t op) {
    if constexpr (MEMORY) {
        uint32_t s = read8(ea_address<M::predec, 1>(op));
        uint32_t a = ea_address<M::predec, 1>(op >> 9);
        uint32_t d = read8(a);
        write8(a, SUB ? bcd_sub<false>(s, d) : bcd_add(s, d));
        use_cycles(18);
    } else {
        uint32_t s = D(op) & 0xFF;
        uint32_t d = D(op >> 9) & 0xFF;
        write_dreg<1>(op >> 9, SUB ? bcd_sub<false>(s, d) : bcd_add(s, d));
        use_cycles(6);
    }
}

template <M DST> void op_nbcd(uint32_t op) {
    location<DST, 1> dst(op);
    dst.write(bcd_sub<true>(dst.read(), 0));
    use_cycles(DST == M::dreg ? 6 : 8 + ea_time<DST, 1>());
}

template <int TYPE, bool LEFT> handler pick_shift(const m68k_decoded& d) {
    if (d.src.mode == M::none) {
        return with_mode<m68k_ea_memory_alterable>(d.dst.mode, [](auto dst) -> handler {
            return op_shift_memory<TYPE, LEFT, decltype(dst)::value>;
        });
    }
    bool count_in_register = d.src.mode == M::dreg;
    return with_size(d.size, [&](auto s) -> handler {
        constexpr int S = decltype(s)::value;
        return count_in_register ? op_shift_register<TYPE, LEFT, S, true>
                                 : op_shift_register<TYPE, LEFT, S, false>;
    });
}

template <int OP> handler pick_bit(const m68k_decoded& d) {
    constexpr uint32_t allowed =
        OP == bit_tst ? (m68k_ea_all & ~m68k_mode_bit(M::areg)) : m68k_ea_data_alterable;
    bool dynamic = d.src.mode == M::dreg;
    return with_mode<allowed>(d.dst.mode, [&](auto dst) -> handler {
        constexpr M DST = decltype(dst)::value;
        return dynamic ? op_bit<OP, true, DST> : op_bit<OP, false, DST>;
    });
}

}   // namespace

handler select_shift_bit(const m68k_decoded& d) {
    switch (d.op) {
    case m68k_op::asl: return pick_shift<shift_as, true>(d);
    case m68k_op::asr: return pick_shift<shift_as, false>(d);
    case m68k_op::lsl: return pick_shift<shift_ls, true>(d);
    case m68k_op::lsr: return pick_shift<shift_ls, false>(d);
    case m68k_op::roxl: return pick_shift<shift_rox, true>(d);
    case m68k_op::roxr: return pick_shift<shift_rox, false>(d);
    case m68k_op::rol: return pick_shift<shift_ro, true>(d);
    case m68k_op::ror: return pick_shift<shift_ro, false>(d);
    case m68k_op::btst: return pick_bit<bit_tst>(d);
    case m68k_op::bchg: return pick_bit<bit_chg>(d);
    case m68k_op::bclr: return pick_bit<bit_clr>(d);
    case m68k_op::bset: return pick_bit<bit_set>(d);
    case m68k_op::abcd: return d.src.mode == M::predec ? op_bcd<false, true> : op_bcd<false, false>;
    case m68k_op::sbcd: return d.src.mode == M::predec ? op_bcd<true, true> : op_bcd<true, false>;
    case m68k_op::nbcd:
        return with_mode<m68k_ea_data_alterable>(
            d.dst.mode, [](auto dst) -> handler { return op_nbcd<decltype(dst)::value>; });
    default: return nullptr;
    }
}

}   // namespace m68k
