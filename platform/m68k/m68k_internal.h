// Inside the 68000 interpreter: its register file, the handler table, effective addresses,
// flags and timing. Only the interpreter's own files include this.
//
// Each handler is a template instantiated per operand size and addressing mode, so that a
// handler does no decoding at run time beyond pulling register numbers out of the opcode.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/m68k/decoder.h"
#include "platform/m68k/m68k.h"
#include "platform/m68k/m68k_memory.h"
#include "platform/m68k/timing.h"

namespace m68k {

using M = m68k_mode;
using handler = void (*)(uint32_t opcode);

// Stop state: 0 running, 1 stopped by STOP (left when an interrupt is accepted), 2 halted.
constexpr uint8_t stop_running = 0;
constexpr uint8_t stop_stopped = 1;

struct core_state {
    uint32_t r[16];   // D0-D7, A0-A7; A7 is the active stack pointer
    // The page tables of the running m68k_execute, as the program gave them at its start.
    m68k_read_pages read_pages;
    m68k_write_pages write_pages;
    m68k_read_pages code_pages;
    uint32_t pc;         // all 32 bits as computed; fetches use the low 24
    uint32_t other_sp;   // USP while S = 1, SSP while S = 0
    // N and Z are kept as a result: N is its sign, Z is set when it is 0. Most instructions
    // then store one sign-extended value twice instead of computing two bits.
    int32_t n_result;
    uint32_t z_result;
    uint8_t x, v, c;      // condition flags, 0 or 1
    uint8_t s, t, mask;   // supervisor bit, trace bit (carried only), interrupt mask 0-7
    uint8_t stop;
    uint8_t irq_level;     // the level posted by the host, 0-7
    uint8_t nmi_pending;   // a change of the level to 7 was latched
    // Instruction fetches: the host address of the guest word at pc is fetch_delta + pc for
    // the instruction being run. fetch_block is the 64 KB block of pc that fetch_delta
    // serves, or fetch_block_invalid; fetch_end the last pc read in place there, or -1.
    uintptr_t fetch_delta;
    uint64_t fetch_block;
    int64_t fetch_end;
    uint8_t fetch_copy[10];   // an instruction's words when they cannot be read in place
    int budget;               // cycles granted to the running m68k_execute
    int remaining;            // cycles left of it; an instruction subtracts its time
};

extern core_state core;
extern handler handlers[0x10000];

inline uint32_t& D(unsigned n) { return core.r[n & 7]; }
inline uint32_t& A(unsigned n) { return core.r[8 + (n & 7)]; }
M68K_INLINE void use_cycles(int n) { core.remaining -= n; }
// The register as one address the compiler may not take apart again: a handler that needs
// it after a memory access then keeps only this address across the (rare) slow call, not
// the register file's base and the register number, and so needs a smaller stack frame.
M68K_INLINE uint32_t& hold(uint32_t& reg) {
    uint32_t* p = &reg;
    asm("" : "+r"(p));
    return *p;
}

// Operand sizes: mask and most significant bit of 1-, 2- and 4-byte values.
template <int S> constexpr uint32_t size_mask = S == 1 ? 0xFFu : S == 2 ? 0xFFFFu : 0xFFFFFFFFu;
template <int S> constexpr uint32_t size_msb = S == 1 ? 0x80u : S == 2 ? 0x8000u : 0x80000000u;
template <int S> using sized_unsigned =
    std::conditional_t<S == 1, uint8_t, std::conditional_t<S == 2, uint16_t, uint32_t>>;
template <int S> using sized_signed = std::make_signed_t<sized_unsigned<S>>;
template <int S> inline uint32_t sign_extend(uint32_t v) {
    if constexpr (S == 1) return uint32_t(int32_t(int8_t(v)));
    else if constexpr (S == 2) return uint32_t(int32_t(int16_t(v)));
    else return v;
}

// ---- Memory --------------------------------------------------------------------------------

// Instruction words are read in place within the 64 KB block of code looked up last: from
// an even pc in that block at which the longest instruction (10 bytes) still ends inside it.
// Running on from such a pc keeps it even and never takes it below the block, so before
// each instruction the dispatcher only compares pc with fetch_end; every other change of pc
// goes through jump_to, which checks the whole rule. The block is looked up again after
// every bus fallback, which may remap pages.
constexpr uint64_t fetch_block_invalid = uint64_t(1) << 40;
constexpr uint32_t block_mask = 0xFFFF0000;
constexpr uint32_t last_in_place_start = 0xFFF6;

M68K_INLINE void invalidate_code() {
    core.fetch_block = fetch_block_invalid;
    core.fetch_end = -1;
}
// The whole rule as one compare: the offset of pc from the block's start, rotated right by
// one bit, is at most last_in_place_start / 2 exactly when it is even (an odd offset puts
// its low bit on top) and inside the block (an offset past the end or a pc below the start
// is too large). The invalid block start lies above any 32-bit pc, so it never passes.
M68K_INLINE bool code_in_place(uint32_t pc) {
    uint64_t offset = pc - core.fetch_block;
    return (offset >> 1 | offset << 63) <= last_in_place_start / 2;
}
// A transfer of control: branches, jumps, returns and exception vectors.
M68K_INLINE void jump_to(uint32_t target) {
    core.pc = target;
    if (!code_in_place(target)) [[unlikely]]
        core.fetch_end = -1;
}

M68K_INLINE uint32_t fetch16() {
    uint32_t pc = core.pc;
    uint16_t w;
    memcpy(&w, reinterpret_cast<const void*>(core.fetch_delta + pc), 2);
#if defined(__x86_64__)
    // pc advances in memory with one instruction; the compiler would otherwise copy pc,
    // add to the copy and store it.
    asm("addl $2, %0" : "+m"(core.pc) : : "cc");
#else
    core.pc = pc + 2;
#endif
    return __builtin_bswap16(w);
}
// The instruction word at pc, leaving pc where it is.
M68K_INLINE uint32_t peek16() {
    uint16_t w;
    memcpy(&w, reinterpret_cast<const void*>(core.fetch_delta + core.pc), 2);
    return __builtin_bswap16(w);
}
M68K_INLINE uint32_t fetch32() {
    uint32_t hi = fetch16();
    return hi << 16 | fetch16();
}

M68K_INLINE uint32_t read8(uint32_t a) { return page_read8(core.read_pages, a); }
M68K_INLINE uint32_t read16(uint32_t a) { return page_read16(core.read_pages, a); }
M68K_INLINE uint32_t read32(uint32_t a) { return page_read32(core.read_pages, a); }
M68K_INLINE void write8(uint32_t a, uint32_t v) { page_write8(core.write_pages, a, v); }
M68K_INLINE void write16(uint32_t a, uint32_t v) { page_write16(core.write_pages, a, v); }
M68K_INLINE void write32(uint32_t a, uint32_t v) { page_write32(core.write_pages, a, v); }
// A long stored by MOVE or MOVEM through -(An): the low word (higher address) goes first.
M68K_INLINE void write_long_descending(uint32_t a, uint32_t v) {
    page_write32_descending(core.write_pages, a, v);
}

template <int S> M68K_INLINE uint32_t read_mem(uint32_t a) {
    if constexpr (S == 1) return read8(a);
    else if constexpr (S == 2) return read16(a);
    else return read32(a);
}
template <int S> M68K_INLINE void write_mem(uint32_t a, uint32_t v) {
    if constexpr (S == 1) write8(a, v);
    else if constexpr (S == 2) write16(a, v);
    else write32(a, v);
}

// ---- Effective addresses -----------------------------------------------------------------

constexpr bool is_memory(M m) { return m != M::dreg && m != M::areg && m != M::imm; }
constexpr bool uses_address_register(M m) {
    return m == M::ind || m == M::postinc || m == M::predec || m == M::disp || m == M::index;
}
// A register that a handler uses after reading a source of mode SRC, held (see hold) when
// that read may take the slow path.
template <M SRC> M68K_INLINE uint32_t& hold_for(uint32_t& reg) {
    if constexpr (is_memory(SRC)) return hold(reg);
    else return reg;
}

// (d8,An,Xn) and (d8,PC,Xn): the brief extension word names the index register.
M68K_INLINE uint32_t index_address(uint32_t base) {
    uint32_t ext = fetch16();
    uint32_t x = core.r[ext >> 12];
    if (!(ext & m68k_index_is_long)) x = sign_extend<2>(x);
    return base + sign_extend<1>(ext) + x;
}

// Byte accesses through A7 step by 2 so that the stack stays even.
template <int S> inline uint32_t step_of(unsigned reg) { return S == 1 && (reg & 7) == 7 ? 2 : S; }

// The address of a memory operand; (An)+ and -(An) update An here, extension words are
// fetched here, in stream order.
// `an` is A(reg) for the modes that use an address register.
template <M MODE, int S> M68K_INLINE uint32_t ea_address_via(uint32_t& an, unsigned reg) {
    if constexpr (MODE == M::ind) {
        return an;
    } else if constexpr (MODE == M::postinc) {
        uint32_t a = an;
        an = a + step_of<S>(reg);
        return a;
    } else if constexpr (MODE == M::predec) {
        return an -= step_of<S>(reg);
    } else if constexpr (MODE == M::disp) {
        uint32_t base = an;
        return base + sign_extend<2>(fetch16());
    } else if constexpr (MODE == M::index) {
        return index_address(an);
    } else if constexpr (MODE == M::abs_w) {
        return sign_extend<2>(fetch16());
    } else if constexpr (MODE == M::abs_l) {
        return fetch32();
    } else if constexpr (MODE == M::pc_disp) {
        uint32_t base = core.pc;
        return base + sign_extend<2>(fetch16());
    } else if constexpr (MODE == M::pc_index) {
        return index_address(core.pc);
    } else {
        static_assert(is_memory(MODE), "no address for this mode");
        return 0;
    }
}
template <M MODE, int S> M68K_INLINE uint32_t ea_address(unsigned reg) {
    return ea_address_via<MODE, S>(A(reg), reg);
}

M68K_INLINE uint32_t fetch_immediate_of(int s) {
    return s == 4 ? fetch32() : fetch16() & (s == 1 ? 0xFF : 0xFFFF);
}

// Read a source operand of any mode.
template <M MODE, int S> M68K_INLINE uint32_t read_ea(unsigned reg) {
    if constexpr (MODE == M::dreg) return D(reg) & size_mask<S>;
    else if constexpr (MODE == M::areg) return A(reg) & size_mask<S>;
    else if constexpr (MODE == M::imm) return fetch_immediate_of(S);
    else return read_mem<S>(ea_address<MODE, S>(reg));
}

// Replace the low byte, word or all of a data register.
// On a little-endian host the low byte or word of a register is a plain byte or word store
// at its start, which the compiler does not find by itself from the masked form.
template <int S> M68K_INLINE void write_sized(uint32_t& d, uint32_t v) {
    if constexpr (S != 4 && std::endian::native == std::endian::little) {
        sized_unsigned<S> low = sized_unsigned<S>(v);
        memcpy(&d, &low, S);
    } else {
        d = (d & ~size_mask<S>) | (v & size_mask<S>);
    }
}
template <int S> M68K_INLINE void write_dreg(unsigned reg, uint32_t v) {
    write_sized<S>(D(reg), v);
}

// A destination that is read and written (or only written): its address is taken once.
template <M MODE, int S> struct location {
    uint32_t where;   // register number, memory address, or the immediate itself
    [[gnu::always_inline]] explicit location(unsigned reg) {
        if constexpr (is_memory(MODE)) where = ea_address<MODE, S>(reg);
        else if constexpr (MODE == M::imm) where = fetch_immediate_of(S);
        else where = reg & 7;
    }
    [[gnu::always_inline]] uint32_t read() const {
        if constexpr (MODE == M::dreg) return D(where) & size_mask<S>;
        else if constexpr (MODE == M::areg) return A(where);
        else if constexpr (MODE == M::imm) return where;
        else return read_mem<S>(where);
    }
    [[gnu::always_inline]] void write(uint32_t v) const {
        if constexpr (MODE == M::dreg) write_dreg<S>(where, v);
        else if constexpr (MODE == M::areg) A(where) = v;
        else if constexpr (MODE != M::imm) write_mem<S>(where, v);
    }
};

// Effective-address calculation times (byte/word, long).
template <M MODE, int S> constexpr int ea_time() { return m68k_ea_time(MODE, S); }

// ---- Flags ---------------------------------------------------------------------------------

M68K_INLINE bool flag_n() { return core.n_result < 0; }
M68K_INLINE bool flag_z() { return core.z_result == 0; }
M68K_INLINE void set_n(bool n) { core.n_result = n ? -1 : 0; }
M68K_INLINE void set_z(bool z) { core.z_result = z ? 0 : 1; }
template <int S> M68K_INLINE void set_nz(uint32_t r) {
    int32_t v = int32_t(sign_extend<S>(r));
    core.n_result = v;
    core.z_result = uint32_t(v);
}
template <int S> M68K_INLINE void set_logic_flags(uint32_t r) {
    set_nz<S>(r);
    core.v = 0;
    core.c = 0;
}

// Addition and subtraction with the host's carry and overflow: C is the unsigned carry or
// borrow, V the signed overflow, at the operation's size. The extended forms (ADDX, SUBX,
// NEGX) add X in and only ever clear Z.
//
// The host's add and subtract set its carry and overflow flags exactly so; on x86-64 both are
// taken from one instruction (the compiler's overflow built-ins would do the operation once
// for each flag).
template <bool SUB, int S> M68K_INLINE sized_unsigned<S> host_arith(sized_unsigned<S> d,
                                                                    sized_unsigned<S> s, bool& c,
                                                                    bool& v) {
#if defined(__x86_64__)
    if constexpr (SUB)
        asm("sub %[s], %[d]" : [d] "+r"(d), "=@ccc"(c), "=@cco"(v) : [s] "r"(s) : "cc");
    else asm("add %[s], %[d]" : [d] "+r"(d), "=@ccc"(c), "=@cco"(v) : [s] "r"(s) : "cc");
    return d;
#else
    sized_unsigned<S> r;
    sized_signed<S> ignored;
    if constexpr (SUB) {
        c = __builtin_sub_overflow(d, s, &r);
        v = __builtin_sub_overflow(sized_signed<S>(d), sized_signed<S>(s), &ignored);
    } else {
        c = __builtin_add_overflow(d, s, &r);
        v = __builtin_add_overflow(sized_signed<S>(d), sized_signed<S>(s), &ignored);
    }
    return r;
#endif
}
template <int S>
M68K_INLINE uint32_t add_with_flags(uint32_t s, uint32_t d, uint32_t carry_in, bool extended) {
    if (!extended) {
        bool c, v;
        sized_unsigned<S> r =
            host_arith<false, S>(sized_unsigned<S>(d), sized_unsigned<S>(s), c, v);
        core.c = core.x = c;
        core.v = v;
        set_nz<S>(r);
        return r;
    }
    uint32_t r = (d + s + carry_in) & size_mask<S>;
    set_n((r & size_msb<S>) != 0);
    if (r) set_z(false);
    core.v = (((s ^ r) & (d ^ r)) & size_msb<S>) != 0;
    core.c = core.x = (((s & d) | (~r & (s | d))) & size_msb<S>) != 0;
    return r;
}
template <int S> M68K_INLINE uint32_t sub_with_flags(uint32_t s, uint32_t d, uint32_t borrow_in,
                                                     bool extended, bool set_x = true) {
    if (!extended) {
        bool c, v;
        sized_unsigned<S> r = host_arith<true, S>(sized_unsigned<S>(d), sized_unsigned<S>(s), c, v);
        core.c = c;
        // Kept as two byte stores: merged into one word, the two flags would first be
        // assembled in a register.
        asm("" : "+m"(core.c));
        core.v = v;
        if (set_x) core.x = c;
        set_nz<S>(r);
        return r;
    }
    uint32_t r = (d - s - borrow_in) & size_mask<S>;
    set_n((r & size_msb<S>) != 0);
    if (r) set_z(false);
    core.v = (((s ^ d) & (r ^ d)) & size_msb<S>) != 0;
    core.c = (((s & ~d) | (r & (s | ~d))) & size_msb<S>) != 0;
    if (set_x) core.x = core.c;
    return r;
}

//  SR  x-x--xxx---xxxxx
//      T S  mask   XNZVC
constexpr uint32_t sr_implemented = 0xA71F;   // the bits a 68000 has

inline uint16_t get_sr() {
    return uint16_t(core.t << 15 | core.s << 13 | core.mask << 8 | core.x << 4 | flag_n() << 3 |
                    flag_z() << 2 | core.v << 1 | core.c);
}
inline void set_ccr(uint32_t v) {
    core.x = (v >> 4) & 1;
    set_n((v >> 3) & 1);
    set_z((v >> 2) & 1);
    core.v = (v >> 1) & 1;
    core.c = v & 1;
}
// An SR write by an instruction: S changes exchange the stack pointers (load_sr), and a
// lowered mask lets a posted interrupt in before the next instruction (write_sr).
void load_sr(uint32_t v);
void write_sr(uint32_t v);
// The 68000 conditions over N, Z, V, C (condition codes in opcode order).
M68K_INLINE bool condition(unsigned cc) {
    switch (cc & 15) {
    case cond_t: return true;
    case cond_f: return false;
    case cond_hi: return !core.c && !flag_z();
    case cond_ls: return core.c || flag_z();
    case cond_cc: return !core.c;
    case cond_cs: return core.c;
    case cond_ne: return !flag_z();
    case cond_eq: return flag_z();
    case cond_vc: return !core.v;
    case cond_vs: return core.v;
    case cond_pl: return !flag_n();
    case cond_mi: return flag_n();
    case cond_ge: return flag_n() == core.v;
    case cond_lt: return flag_n() != core.v;
    case cond_gt: return !flag_z() && flag_n() == core.v;
    default: return flag_z() || flag_n() != core.v;   // le
    }
}

// ---- Exceptions ----------------------------------------------------------------------------

constexpr unsigned vector_illegal = 4;
constexpr unsigned vector_zero_divide = 5;
constexpr unsigned vector_chk = 6;
constexpr unsigned vector_trapv = 7;
constexpr unsigned vector_privilege = 8;
constexpr unsigned vector_line_a = 10;
constexpr unsigned vector_line_f = 11;
constexpr unsigned vector_autovector_base = 24;   // level n: 24 + n
constexpr unsigned vector_trap_base = 32;

constexpr int exception_time = 34;   // TRAP, illegal, line A/F, privilege, TRAPV
constexpr int interrupt_time = 44;

// Build the frame (PC high word, PC low word, SR) on the supervisor stack and jump through
// the vector. The caller charges the time.
void exception(unsigned vector, uint32_t pc_to_push);
// The address of the instruction being run, for the handlers that have fetched no extension
// word yet.
M68K_INLINE uint32_t opcode_address() { return core.pc - 2; }

// The privileged instructions in user mode, checked before any extension word is fetched:
// returns true (and has raised the exception).
inline bool privilege_violation() {
    if (core.s) return false;
    exception(vector_privilege, opcode_address());
    use_cycles(exception_time);
    return true;
}
// Take an interrupt that the mask admits, or a latched level 7.
void check_interrupts();

// ---- Table building ------------------------------------------------------------------------

// Each instruction family gives the handler for a decoded opcode, or nullptr if it does not
// own the operation.
handler select_move(const m68k_decoded& d);
handler select_arith(const m68k_decoded& d);
handler select_shift_bit(const m68k_decoded& d);
handler select_control(const m68k_decoded& d);

// Call f with the mode `m` as a compile-time constant (std::integral_constant), for the
// modes in ALLOW; any other mode gives nullptr. This is how a selector picks the template
// instance of a handler for a decoded operand.
template <M MODE> using mode_c = std::integral_constant<M, MODE>;
template <uint32_t ALLOW = m68k_ea_all, class F> handler with_mode(M m, F f) {
// clang-format off
#define M68K_MODE_CASE(x) \
    case M::x: \
        if constexpr ((ALLOW & m68k_mode_bit(M::x)) != 0) return f(mode_c<M::x>{}); \
        else return nullptr;
    switch (m) {
        M68K_MODE_CASE(dreg) M68K_MODE_CASE(areg) M68K_MODE_CASE(ind) M68K_MODE_CASE(postinc)
        M68K_MODE_CASE(predec) M68K_MODE_CASE(disp) M68K_MODE_CASE(index) M68K_MODE_CASE(abs_w)
        M68K_MODE_CASE(abs_l) M68K_MODE_CASE(pc_disp) M68K_MODE_CASE(pc_index) M68K_MODE_CASE(imm)
    default: return nullptr;
    }
#undef M68K_MODE_CASE
    // clang-format on
}

// Call f with the operand size (1, 2 or 4) as a compile-time constant.
template <int S> using size_c = std::integral_constant<int, S>;
template <class F> handler with_size(int size, F f) {
    switch (size) {
    case 1: return f(size_c<1>{});
    case 2: return f(size_c<2>{});
    case 4: return f(size_c<4>{});
    default: return nullptr;
    }
}

}   // namespace m68k
