// What translated routines are made of: the inline guest memory accesses, the flag rules of
// each instruction class, the 68000 conditions, the shifts and rotates, and the out-of-line
// instruction helpers that every generated unit shares.
//
// Flags live in the five bytes flag_x .. flag_c of cpu, each 0 or 1. Operands are passed as
// unsigned values cut to the operation's size S (1, 2 or 4 bytes); results come back cut.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/bus.h"
#include "core/cpu_state.h"

#define TR_INLINE [[gnu::always_inline]] inline

// Step 1 of every instruction: its cycles and its count, before any of its accesses. A routine
// counts in its locals `cycles` and `insns` and stores them with the registers (sync).
#define TR_TICK(c) (cycles += (c), insns += 1)
// A counter run: the cycles and count of n instructions at once.
#define TR_TICKN(c, n) (cycles += (c), insns += (n))

// ---- Sizes ---------------------------------------------------------------------------------

template <int S> constexpr uint32_t tr_mask = S == 1 ? 0xFFu : S == 2 ? 0xFFFFu : 0xFFFFFFFFu;
template <int S> constexpr uint32_t tr_msb = S == 1 ? 0x80u : S == 2 ? 0x8000u : 0x80000000u;

TR_INLINE uint32_t tr_sx8(uint32_t v) { return uint32_t(int32_t(int8_t(v))); }
TR_INLINE uint32_t tr_sx16(uint32_t v) { return uint32_t(int32_t(int16_t(v))); }

// Replace the low byte or word of a data register, keeping the rest.
// On a little-endian host the low byte or word of a register is a plain store at its start,
// which the compiler makes one partial-register move of; the masked form costs two.
TR_INLINE void tr_set8(uint32_t& r, uint32_t v) {
    if constexpr (std::endian::native == std::endian::little) {
        uint8_t low = uint8_t(v);
        memcpy(&r, &low, 1);
    } else {
        r = (r & 0xFFFFFF00u) | (v & 0xFFu);
    }
}
TR_INLINE void tr_set16(uint32_t& r, uint32_t v) {
    if constexpr (std::endian::native == std::endian::little) {
        uint16_t low = uint16_t(v);
        memcpy(&r, &low, 2);
    } else {
        r = (r & 0xFFFF0000u) | (v & 0xFFFFu);
    }
}

// ---- Flags in the routine ------------------------------------------------------------------
// A routine keeps the five flag bytes in a local record, which the compiler holds in host
// registers, and stores them into cpu wherever something outside the routine may look: before
// every bus fallback, helper call, exception entry and status-register write, and at every
// exit. A flag that is overwritten before any of these is never stored at all.

// N and Z are kept as values: N is the sign of `n`, Z is set when `z` is 0. Most instructions
// then store one sign-extended result twice instead of computing two bits, and a condition
// tests it directly.
struct tr_flags {
    int32_t n;
    uint32_t z;
    uint8_t x, v, c;
};
TR_INLINE tr_flags tr_load_flags() {
    return {cpu.flag_n ? -1 : 0, cpu.flag_z ? 0u : 1u, cpu.flag_x, cpu.flag_v, cpu.flag_c};
}
TR_INLINE void tr_store_flags(const tr_flags& f) {
    cpu.flag_x = f.x;
    cpu.flag_n = f.n < 0;
    cpu.flag_z = f.z == 0;
    cpu.flag_v = f.v;
    cpu.flag_c = f.c;
}

// ---- Guest memory --------------------------------------------------------------------------
// A byte at ea & $FFFFFF, a word at ea & $FFFFFE (an odd address is served at the even one
// below), big-endian in the page; a missing page goes to the bus fallback.

// A guest word or long in a page: big-endian, one host load or store, byte-swapped on a
// little-endian host. (Compiler built-ins: the units include as little as they can.)
constexpr bool tr_host_little = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
TR_INLINE uint32_t tr_load_be16(const uint8_t* p) {
    uint16_t w;
    __builtin_memcpy(&w, p, 2);
    return tr_host_little ? __builtin_bswap16(w) : w;
}
TR_INLINE void tr_store_be16(uint8_t* p, uint32_t v) {
    uint16_t w = tr_host_little ? __builtin_bswap16(uint16_t(v)) : uint16_t(v);
    __builtin_memcpy(p, &w, 2);
}
TR_INLINE uint32_t tr_load_be32(const uint8_t* p) {
    uint32_t w;
    __builtin_memcpy(&w, p, 4);
    return tr_host_little ? __builtin_bswap32(w) : w;
}
TR_INLINE void tr_store_be32(uint8_t* p, uint32_t v) {
    uint32_t w = tr_host_little ? __builtin_bswap32(v) : v;
    __builtin_memcpy(p, &w, 4);
}
// Where both words of a long at ea lie in one present page, the long is there: a long at
// offset $FFFE has its low word in the next page. Null otherwise.
template <class Page> TR_INLINE Page* tr_long_at(Page* const* pages, uint32_t ea) {
    uint32_t a = ea & 0xFFFFFE;
    Page* p = pages[a >> 16];
    return p && (a & 0xFFFF) != 0xFFFE ? p + (a & 0xFFFF) : nullptr;
}

// The accesses of a routine, each a statement on the routine's locals: the page pointer
// (rp, wp) from the table at the access; a missing page hands the masked address (ca) and the
// value (cv) to the routine's cold block C_mem, which stores the registers, flags and counters
// it holds, calls the fallback and comes back at the access's return point R_k (cret). xc and xn are
// what the routine's counters hold beyond the current instruction (its counter run's later
// instructions): the counters go out without them and come back with them.
enum tr_cold_kind : uint32_t {
    tr_cold_rd8,
    tr_cold_rd16,
    tr_cold_wr8,
    tr_cold_wr16,
    tr_cold_rd32,
    tr_cold_wr32,
    tr_cold_wr32_desc,
    tr_cold_exception,
    tr_cold_set_sr,
    tr_cold_rte,
};

// The trailing xc, xn of an access are left out where they are 0.
#define TR_OUT(...) __VA_OPT__(TR_OUT_(__VA_ARGS__))
#define TR_OUT_(xc, xn) cycles -= (xc), insns -= (xn);
#define TR_BACK(...) __VA_OPT__(TR_BACK_(__VA_ARGS__))
#define TR_BACK_(xc, xn) cycles += (xc), insns += (xn);
#define TR_COLD(k, kind, ...)        \
    {                                \
        ck = (kind), cret = &&R_##k; \
        TR_OUT(__VA_ARGS__)          \
        goto C_mem;                  \
        R_##k:;                      \
        TR_BACK(__VA_ARGS__)         \
    }

#define TR_RD8(v, ea, k, ...)                            \
    {                                                    \
        rp = cpu.read_pages[((ea) >> 16) & 0xFF];        \
        if (rp) [[likely]]                               \
            v = rp[(ea)&0xFFFF];                         \
        else {                                           \
            ca = (ea)&0xFFFFFF;                          \
            TR_COLD(k, tr_cold_rd8, __VA_ARGS__) v = cv; \
        }                                                \
    }
#define TR_RD16(v, ea, k, ...)                            \
    {                                                     \
        rp = cpu.read_pages[((ea) >> 16) & 0xFF];         \
        if (rp) [[likely]]                                \
            v = tr_load_be16(rp + ((ea)&0xFFFE));         \
        else {                                            \
            ca = (ea)&0xFFFFFE;                           \
            TR_COLD(k, tr_cold_rd16, __VA_ARGS__) v = cv; \
        }                                                 \
    }
#define TR_WR8(ea, val, k, ...)                    \
    {                                              \
        wp = cpu.write_pages[((ea) >> 16) & 0xFF]; \
        if (wp) [[likely]]                         \
            wp[(ea)&0xFFFF] = uint8_t(val);        \
        else {                                     \
            ca = (ea)&0xFFFFFF;                    \
            cv = (val);                            \
            TR_COLD(k, tr_cold_wr8, __VA_ARGS__)   \
        }                                          \
    }
#define TR_WR16(ea, val, k, ...)                      \
    {                                                 \
        wp = cpu.write_pages[((ea) >> 16) & 0xFF];    \
        if (wp) [[likely]]                            \
            tr_store_be16(wp + ((ea)&0xFFFE), (val)); \
        else {                                        \
            ca = (ea)&0xFFFFFE;                       \
            cv = (val);                               \
            TR_COLD(k, tr_cold_wr16, __VA_ARGS__)     \
        }                                             \
    }
// 32-bit accesses: the high word at ea, then the low word at ea + 2, each in its own page;
// where both lie in one present page the order cannot be seen, and the long is one access.
// Otherwise op_read32 and op_write32 make the two word accesses.
#define TR_RD32(v, ea, k, ...)                            \
    {                                                     \
        rp = tr_long_at(cpu.read_pages, (ea));            \
        if (rp) [[likely]]                                \
            v = tr_load_be32(rp);                         \
        else {                                            \
            ca = (ea);                                    \
            TR_COLD(k, tr_cold_rd32, __VA_ARGS__) v = cv; \
        }                                                 \
    }
// A long store; the missing-page path goes out as `kind`: the two word stores high word first
// (tr_cold_wr32), or low word first for MOVE and MOVEM through -(An) (tr_cold_wr32_desc).
#define TR_WR32_AS(kind, ea, val, k, ...)       \
    {                                           \
        wp = tr_long_at(cpu.write_pages, (ea)); \
        if (wp) [[likely]]                      \
            tr_store_be32(wp, (val));           \
        else {                                  \
            ca = (ea);                          \
            cv = (val);                         \
            TR_COLD(k, kind, __VA_ARGS__)       \
        }                                       \
    }
#define TR_WR32(ea, val, k, ...) TR_WR32_AS(tr_cold_wr32, ea, val, k __VA_OPT__(, ) __VA_ARGS__)
#define TR_WR32D(ea, val, k, ...) \
    TR_WR32_AS(tr_cold_wr32_desc, ea, val, k __VA_OPT__(, ) __VA_ARGS__)

// The exits. An exception enters cpu_exception with the vector and the address to push; a
// status-register write calls cpu_set_sr and stores pc = next (RTE stores pc first); every
// other exit stores pc = its target at the routine's one leave point X_leave.
#define TR_RAISE(vector, pc, ...)                         \
    {                                                     \
        ca = (vector), cv = (pc), ck = tr_cold_exception; \
        TR_OUT(__VA_ARGS__)                               \
        goto C_mem;                                       \
    }
#define TR_SET_SR(value, next, kind)            \
    {                                           \
        cv = (value), ca = (next), ck = (kind); \
        goto C_mem;                             \
    }
#define TR_LEAVE(target) \
    {                    \
        cpc = (target);  \
        goto X_leave;    \
    }

// The frame of a routine: the flags, the counters and the instruction temporaries in locals,
// which the compiler keeps in host registers; the guest registers the code names (TR_LOAD_D,
// TR_LOAD_A); `sync`, which stores the registers it writes, the flags and the counters into
// cpu wherever something outside the routine may look; the one leave point and the cold block.
#define TR_FRAME                                                                      \
    tr_flags f = tr_load_flags();                                                     \
    int64_t cycles = cpu.cycles;                                                      \
    uint64_t insns = cpu.native_insns;                                                \
    uint32_t a, sa, s, v, d, r, sv, dv, t, sp, n, old, bit, sr, ccr, ca, cv, cpc, ck; \
    const uint8_t* rp;                                                                \
    uint8_t* wp;                                                                      \
    void* cret;
#define TR_LOAD_D(n) uint32_t D##n = cpu.d_regs[n];
#define TR_LOAD_A(n) uint32_t A##n = cpu.a_regs[n];
#define TR_STORE_D(n) cpu.d_regs[n] = D##n;
#define TR_STORE_A(n) cpu.a_regs[n] = A##n;
#define TR_SYNC(stores)                                \
    auto sync = [&]() __attribute__((always_inline)) { \
        stores tr_store_flags(f);                      \
        cpu.cycles = cycles;                           \
        cpu.native_insns = insns;                      \
    };
#define TR_LEAVE_POINT \
    X_leave:           \
    sync();            \
    cpu.pc = cpc;      \
    return;
#define TR_COLD_EXITS    \
    C_mem:               \
    sync();              \
    tr_cold(ck, ca, cv); \
    return;
#define TR_COLD_BLOCK                \
    C_mem:                           \
    sync();                          \
    if (tr_cold(ck, ca, cv)) return; \
    goto* cret;

// The cold block's work, after the routine has stored what it holds: true where the routine
// then returns.
uint32_t op_read32(uint32_t ea);
void op_write32(uint32_t ea, uint32_t v);
TR_INLINE bool tr_cold(uint32_t kind, uint32_t ca, uint32_t& cv) {
    switch (kind) {
    case tr_cold_rd8: cv = mem_fallback_read8(ca); return false;
    case tr_cold_rd16: cv = mem_fallback_read16(ca); return false;
    case tr_cold_wr8: mem_fallback_write8(ca, uint8_t(cv)); return false;
    case tr_cold_wr16: mem_fallback_write16(ca, uint16_t(cv)); return false;
    case tr_cold_rd32: cv = op_read32(ca); return false;
    case tr_cold_wr32: op_write32(ca, cv); return false;
    case tr_cold_wr32_desc:
        mem_write16(ca + 2, uint16_t(cv));
        mem_write16(ca, uint16_t(cv >> 16));
        return false;
    case tr_cold_exception: cpu_exception(ca, cv); return true;
    case tr_cold_set_sr:
        cpu_set_sr(cv);
        cpu.pc = ca;
        return true;
    default:
        cpu.pc = ca;
        cpu_set_sr(cv);
        return true;
    }
}

// ---- Flags ---------------------------------------------------------------------------------

template <int S> TR_INLINE int32_t tr_signed(uint32_t r) {
    if constexpr (S == 1) return int8_t(r);
    else if constexpr (S == 2) return int16_t(r);
    else return int32_t(r);
}
template <int S> TR_INLINE void tr_nz(tr_flags& f, uint32_t r) {
    f.n = tr_signed<S>(r);
    f.z = uint32_t(f.n);
}
// MOVE, TST, AND, OR, EOR, NOT, CLR, EXT, SWAP, MUL: N and Z from the result, V = C = 0.
template <int S> TR_INLINE void tr_logic(tr_flags& f, uint32_t r) {
    tr_nz<S>(f, r);
    f.v = 0;
    f.c = 0;
}

template <int S> using tr_sized =
    std::conditional_t<S == 1, uint8_t, std::conditional_t<S == 2, uint16_t, uint32_t>>;

// C and V at the operation's size from the compiler's overflow built-ins: the unsigned one is
// the carry or borrow, the signed one the overflow.
template <bool SUB, int S>
TR_INLINE uint32_t tr_host_arith(uint32_t dv, uint32_t sv, uint8_t& c, uint8_t& v) {
    using u = tr_sized<S>;
    using i = std::make_signed_t<u>;
    u d = u(dv), s = u(sv), r;
    i ignored;
    if constexpr (SUB) {
        c = __builtin_sub_overflow(d, s, &r);
        v = __builtin_sub_overflow(i(d), i(s), &ignored);
    } else {
        c = __builtin_add_overflow(d, s, &r);
        v = __builtin_add_overflow(i(d), i(s), &ignored);
    }
    return r;
}

// ADD: r = d + s; X = C = carry out, V = signed overflow.
template <int S> TR_INLINE uint32_t tr_add(tr_flags& f, uint32_t s, uint32_t d) {
    uint32_t r = tr_host_arith<false, S>(d, s, f.c, f.v);
    f.x = f.c;
    tr_nz<S>(f, r);
    return r;
}
// SUB and CMP: r = d - s; C = borrow; SUB also sets X.
template <int S, bool SET_X = true> TR_INLINE uint32_t tr_sub(tr_flags& f, uint32_t s, uint32_t d) {
    uint32_t r = tr_host_arith<true, S>(d, s, f.c, f.v);
    if constexpr (SET_X) f.x = f.c;
    tr_nz<S>(f, r);
    return r;
}
template <int S> TR_INLINE void tr_cmp(tr_flags& f, uint32_t s, uint32_t d) {
    tr_sub<S, false>(f, s, d);
}

// ADDX, SUBX, NEGX: X comes in; Z is only ever cleared, so a chain over several words tests
// the whole number.
template <int S> TR_INLINE uint32_t tr_addx(tr_flags& f, uint32_t s, uint32_t d) {
    uint64_t wide = uint64_t(d & tr_mask<S>) + (s & tr_mask<S>)+f.x;
    uint32_t r = uint32_t(wide) & tr_mask<S>;
    f.n = tr_signed<S>(r);
    f.z |= r;
    f.v = (((s ^ r) & (d ^ r)) & tr_msb<S>) != 0;
    f.c = f.x = wide > tr_mask<S>;
    return r;
}
template <int S> TR_INLINE uint32_t tr_subx(tr_flags& f, uint32_t s, uint32_t d) {
    uint64_t taken = uint64_t(s & tr_mask<S>) + f.x;
    uint32_t r = uint32_t(d - s - f.x) & tr_mask<S>;
    f.n = tr_signed<S>(r);
    f.z |= r;
    f.v = (((s ^ d) & (r ^ d)) & tr_msb<S>) != 0;
    f.c = f.x = taken > (d & tr_mask<S>);
    return r;
}
template <int S> TR_INLINE uint32_t tr_neg(tr_flags& f, uint32_t d) { return tr_sub<S>(f, d, 0); }
template <int S> TR_INLINE uint32_t tr_negx(tr_flags& f, uint32_t d) { return tr_subx<S>(f, d, 0); }

// ---- Conditions ----------------------------------------------------------------------------

TR_INLINE bool tr_cond(const tr_flags& f, unsigned cc) {
    switch (cc & 15) {
    case 0: return true;                                   // T
    case 1: return false;                                  // F
    case 2: return !f.c && f.z != 0;                       // HI
    case 3: return f.c || f.z == 0;                        // LS
    case 4: return !f.c;                                   // CC
    case 5: return f.c;                                    // CS
    case 6: return f.z != 0;                               // NE
    case 7: return f.z == 0;                               // EQ
    case 8: return !f.v;                                   // VC
    case 9: return f.v;                                    // VS
    case 10: return f.n >= 0;                              // PL
    case 11: return f.n < 0;                               // MI
    case 12: return (f.n < 0) == (f.v != 0);               // GE
    case 13: return (f.n < 0) != (f.v != 0);               // LT
    case 14: return f.z != 0 && (f.n < 0) == (f.v != 0);   // GT
    default: return f.z == 0 || (f.n < 0) != (f.v != 0);   // LE
    }
}

// A condition of CMP s,d (flags of d - s at size S) from the operands themselves.
template <int S, unsigned CC> TR_INLINE bool tr_cmp_cond(uint32_t s, uint32_t d) {
    using u = tr_sized<S>;
    using i = std::make_signed_t<u>;
    const u us = u(s), ud = u(d);
    const i is = i(us), id = i(ud);
    if constexpr (CC == 2) return ud > us;          // HI
    else if constexpr (CC == 3) return ud <= us;    // LS
    else if constexpr (CC == 4) return ud >= us;    // CC
    else if constexpr (CC == 5) return ud < us;     // CS
    else if constexpr (CC == 6) return ud != us;    // NE
    else if constexpr (CC == 7) return ud == us;    // EQ
    else if constexpr (CC == 12) return id >= is;   // GE
    else if constexpr (CC == 13) return id < is;    // LT
    else if constexpr (CC == 14) return id > is;    // GT
    else return id <= is;                           // LE
}

// ---- Condition codes and the status register ------------------------------------------------

//  CCR  ---xxxxx
//          XNZVC
TR_INLINE void tr_set_ccr(tr_flags& f, uint32_t v) {
    f.x = (v >> 4) & 1;
    f.n = (v & 8) ? -1 : 0;
    f.z = (v & 4) ? 0u : 1u;
    f.v = (v >> 1) & 1;
    f.c = v & 1;
}
TR_INLINE uint32_t tr_sr(const tr_flags& f) {
    return uint32_t(cpu.flag_t) << 15 | uint32_t(cpu.flag_s) << 13 |
           uint32_t(cpu.int_mask & 7) << 8 | uint32_t(f.x) << 4 | uint32_t(f.n < 0) << 3 |
           uint32_t(f.z == 0) << 2 | uint32_t(f.v) << 1 | f.c;
}

// ---- Shifts and rotates --------------------------------------------------------------------
// One shift or rotate of an S-byte value by n (0-63) with all its flags, worked in 64 bits so
// that a long and its extend bit fit side by side. Count 0 leaves the value and X, and clears
// C (ROXL/ROXR: C = X).

enum tr_shift_kind { tr_as, tr_ls, tr_rox, tr_ro };

template <int KIND, bool LEFT, int S>
TR_INLINE uint32_t tr_shift(tr_flags& f, uint32_t v, uint32_t count) {
    constexpr unsigned w = S * 8;
    constexpr uint64_t mask = tr_mask<S>;
    const unsigned n = count & 63;
    const uint64_t value = v & mask;
    uint64_t r = value;
    uint8_t c = 0, vf = 0;
    if constexpr (KIND == tr_rox) {
        unsigned k = n % (w + 1);
        if (k) {
            constexpr uint64_t ring_mask = (uint64_t(1) << (w + 1)) - 1;
            uint64_t ring = uint64_t(f.x) << w | value;
            ring = LEFT ? (ring << k | ring >> (w + 1 - k)) : (ring >> k | ring << (w + 1 - k));
            ring &= ring_mask;
            f.x = (ring >> w) & 1;
            r = ring & mask;
        }
        c = f.x;
    } else if constexpr (KIND == tr_ro) {
        unsigned k = n % w;
        if (k)
            r = (LEFT ? (value << k | value >> (w - k)) : (value >> k | value << (w - k))) & mask;
        c = n == 0 ? 0 : LEFT ? (r & 1) : ((r >> (w - 1)) & 1);
    } else if (n != 0) {
        if constexpr (LEFT) {
            if (n < w) {
                r = (value << n) & mask;
                c = (value >> (w - n)) & 1;
            } else {
                r = 0;
                c = n == w ? (value & 1) : 0;
            }
            if constexpr (KIND == tr_as) {
                // V: the sign changed at some step, i.e. the top n + 1 bits were not all equal.
                if (n < w) {
                    uint64_t top = (((uint64_t(1) << (n + 1)) - 1) << (w - 1 - n)) & mask;
                    vf = (value & top) != 0 && (value & top) != top;
                } else {
                    vf = value != 0;
                }
            }
        } else {
            const bool fill = KIND == tr_as && (value & tr_msb<S>);
            if (n < w) {
                r = value >> n;
                if (fill) r |= (mask << (w - n)) & mask;
                c = (value >> (n - 1)) & 1;
            } else {
                r = fill ? mask : 0;
                c = (KIND == tr_as || n == w) ? ((value >> (w - 1)) & 1) : 0;
            }
        }
        f.x = c;
    }
    f.c = c;
    f.v = vf;
    tr_nz<S>(f, uint32_t(r));
    return uint32_t(r);
}

// ---- Out-of-line instruction helpers ---------------------------------------------------------

uint32_t op_abcd(uint32_t s, uint32_t d);
uint32_t op_sbcd(uint32_t s, uint32_t d);
uint32_t op_nbcd(uint32_t d);
bool op_divs_w(uint32_t divisor, uint32_t* d);
uint32_t op_lsl_w(uint32_t v, uint32_t count);
uint32_t op_lsr_w(uint32_t v, uint32_t count);
uint32_t op_ror_w(uint32_t v, uint32_t count);
uint32_t op_roxl_b(uint32_t v, uint32_t count);
uint32_t op_roxr_b(uint32_t v, uint32_t count);
uint32_t op_roxl_w(uint32_t v, uint32_t count);
uint32_t op_roxr_w(uint32_t v, uint32_t count);
uint32_t op_asr_l(uint32_t v, uint32_t count);
uint32_t op_asl_b(uint32_t v, uint32_t count);

// DIVU.W: false for a zero divisor (nothing changed but C, which the processor clears).
// An overflow sets V, clears C and keeps the register, N and Z.
TR_INLINE bool tr_divu_w(tr_flags& f, uint32_t divisor, uint32_t& d) {
    divisor &= 0xFFFF;
    f.c = 0;
    if (divisor == 0) return false;
    uint32_t q = d / divisor, r = d % divisor;
    if (q > 0xFFFF) {
        f.v = 1;
        return true;
    }
    d = r << 16 | q;
    tr_nz<2>(f, q);
    f.v = 0;
    return true;
}

// DIVS.W as op_divs_w computes it, on the routine's flags and register.
TR_INLINE bool tr_divs_w(tr_flags& f, uint32_t divisor, uint32_t& d) {
    f.c = 0;
    int64_t v = int16_t(divisor);
    if (v == 0) return false;
    int64_t dividend = int32_t(d);
    int64_t q = dividend / v, r = dividend % v;
    if (q < -32768 || q > 32767) {
        f.v = 1;
        return true;
    }
    d = uint32_t(r) << 16 | (uint32_t(q) & 0xFFFF);
    tr_nz<2>(f, uint32_t(q));
    f.v = 0;
    return true;
}

// MULU.W, MULS.W: the 32-bit product of two words.
TR_INLINE void tr_mulu_w(tr_flags& f, uint32_t s, uint32_t& d) {
    d = (d & 0xFFFF) * (s & 0xFFFF);
    tr_logic<4>(f, d);
}
TR_INLINE void tr_muls_w(tr_flags& f, uint32_t s, uint32_t& d) {
    d = uint32_t(int32_t(int16_t(d)) * int32_t(int16_t(s)));
    tr_logic<4>(f, d);
}
