// What the Z80 core's files share: the flag bits and tables, bus helpers, register access by
// the opcode's register field, and the ALU with its flag rules.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/z80/z80.h"

//  F   S Z Y H X P N C
//      x------- sign (bit 7 of the result)
//      -x------ zero
//      --x----- bit 5 of the result (undocumented)
//      ---x---- half carry
//      ----x--- bit 3 of the result (undocumented)
//      -----x-- parity / overflow
//      ------x- subtract
//      -------x carry
namespace z80f {
constexpr uint8_t S = 0x80, Z = 0x40, Y = 0x20, H = 0x10, X = 0x08, P = 0x04, N = 0x02, C = 0x01;
constexpr uint8_t XY = X | Y;
constexpr uint8_t SZP = S | Z | P;
}   // namespace z80f

// S, Z, Y and X of a byte; and the same with P set for even parity.
struct z80_flag_tables {
    std::array<uint8_t, 256> sz53;
    std::array<uint8_t, 256> sz53p;
};

constexpr z80_flag_tables make_z80_flag_tables() {
    z80_flag_tables t{};
    for (int v = 0; v < 256; v++) {
        uint8_t f = uint8_t(v & (z80f::S | z80f::XY));
        if (v == 0) f |= z80f::Z;
        t.sz53[v] = f;
        int bits = 0;
        for (int k = 0; k < 8; k++) bits += (v >> k) & 1;
        t.sz53p[v] = uint8_t(f | ((bits & 1) ? 0 : z80f::P));
    }
    return t;
}

inline constexpr z80_flag_tables z80_flags = make_z80_flag_tables();

// ---- bus ------------------------------------------------------------------------------------

inline uint8_t z80_rd(z80_state* z, uint16_t a) { return z->mem_read(z->user, a); }
inline void z80_wr(z80_state* z, uint16_t a, uint8_t v) { z->mem_write(z->user, a, v); }
inline uint16_t z80_rd16(z80_state* z, uint16_t a) {
    uint8_t lo = z80_rd(z, a);
    return uint16_t(lo | z80_rd(z, uint16_t(a + 1)) << 8);
}
inline void z80_wr16(z80_state* z, uint16_t a, uint16_t v) {
    z80_wr(z, a, uint8_t(v));
    z80_wr(z, uint16_t(a + 1), uint8_t(v >> 8));
}

// An opcode fetch (M1): bumps the 7 refresh bits of R.
inline uint8_t z80_fetch_op(z80_state* z) {
    z->r = uint8_t((z->r & 0x80) | ((z->r + 1) & 0x7F));
    return z80_rd(z, z->pc++);
}
inline uint8_t z80_fetch(z80_state* z) { return z80_rd(z, z->pc++); }
inline uint16_t z80_fetch16(z80_state* z) {
    uint16_t v = z80_rd16(z, z->pc);
    z->pc = uint16_t(z->pc + 2);
    return v;
}

inline void z80_push(z80_state* z, uint16_t v) {
    z->sp = uint16_t(z->sp - 1);
    z80_wr(z, z->sp, uint8_t(v >> 8));
    z->sp = uint16_t(z->sp - 1);
    z80_wr(z, z->sp, uint8_t(v));
}
inline uint16_t z80_pop(z80_state* z) {
    uint16_t v = z80_rd16(z, z->sp);
    z->sp = uint16_t(z->sp + 2);
    return v;
}

// ---- registers ------------------------------------------------------------------------------

inline uint16_t z80_bc(const z80_state* z) { return uint16_t(z->b << 8 | z->c); }
inline uint16_t z80_de(const z80_state* z) { return uint16_t(z->d << 8 | z->e); }
inline uint16_t z80_hl(const z80_state* z) { return uint16_t(z->h << 8 | z->l); }
inline void z80_set_bc(z80_state* z, uint16_t v) {
    z->b = uint8_t(v >> 8);
    z->c = uint8_t(v);
}
inline void z80_set_de(z80_state* z, uint16_t v) {
    z->d = uint8_t(v >> 8);
    z->e = uint8_t(v);
}
inline void z80_set_hl(z80_state* z, uint16_t v) {
    z->h = uint8_t(v >> 8);
    z->l = uint8_t(v);
}

// The index register an instruction works on: 0 HL, 1 IX (DD prefix), 2 IY (FD prefix).
template <int X> inline uint16_t z80_xy(const z80_state* z) {
    if constexpr (X == 0) return z80_hl(z);
    else if constexpr (X == 1) return z->ix;
    else return z->iy;
}
template <int X> inline void z80_set_xy(z80_state* z, uint16_t v) {
    if constexpr (X == 0) z80_set_hl(z, v);
    else if constexpr (X == 1) z->ix = v;
    else z->iy = v;
}

// Register field of an opcode: 0 B, 1 C, 2 D, 3 E, 4 H, 5 L, 7 A (6 is the memory operand and
// is not served here). Under a prefix, H and L mean the index register's halves.
template <int X> inline uint8_t z80_get_r(const z80_state* z, int r) {
    switch (r) {
    case 0: return z->b;
    case 1: return z->c;
    case 2: return z->d;
    case 3: return z->e;
    case 4: return uint8_t(z80_xy<X>(z) >> 8);
    case 5: return uint8_t(z80_xy<X>(z));
    default: return z->a;
    }
}
template <int X> inline void z80_set_r(z80_state* z, int r, uint8_t v) {
    switch (r) {
    case 0: z->b = v; break;
    case 1: z->c = v; break;
    case 2: z->d = v; break;
    case 3: z->e = v; break;
    case 4: z80_set_xy<X>(z, uint16_t((z80_xy<X>(z) & 0x00FF) | v << 8)); break;
    case 5: z80_set_xy<X>(z, uint16_t((z80_xy<X>(z) & 0xFF00) | v)); break;
    default: z->a = v; break;
    }
}

// ---- ALU ------------------------------------------------------------------------------------

inline void z80_setf(z80_state* z, uint8_t f) {
    z->f = f;
    z->q = f;
}

inline void z80_add_a(z80_state* z, uint8_t v, unsigned carry) {
    unsigned a = z->a, r = a + v + carry;
    z80_setf(z, uint8_t(z80_flags.sz53[r & 0xFF] | ((r >> 8) & z80f::C) | ((a ^ v ^ r) & z80f::H) |
                        (((a ^ ~unsigned(v)) & (a ^ r) & 0x80) >> 5)));
    z->a = uint8_t(r);
}

// a - v - carry; the flags of SUB, SBC and CP (CP takes bits 3 and 5 from the operand).
inline uint8_t z80_sub_flags(uint8_t a, uint8_t v, unsigned carry, uint8_t& r8) {
    unsigned r = unsigned(a) - v - carry;
    r8 = uint8_t(r);
    return uint8_t(z80_flags.sz53[r & 0xFF] | z80f::N | ((r >> 8) & z80f::C) |
                   ((a ^ v ^ r) & z80f::H) | (((a ^ v) & (a ^ r) & 0x80) >> 5));
}
inline void z80_sub_a(z80_state* z, uint8_t v, unsigned carry) {
    uint8_t r;
    z80_setf(z, z80_sub_flags(z->a, v, carry, r));
    z->a = r;
}
inline void z80_cp_a(z80_state* z, uint8_t v) {
    uint8_t r;
    uint8_t f = z80_sub_flags(z->a, v, 0, r);
    z80_setf(z, uint8_t((f & ~z80f::XY) | (v & z80f::XY)));
}

// The eight ALU operations of opcodes $80-$BF and $C6-$FE: ADD ADC SUB SBC AND XOR OR CP.
inline void z80_alu(z80_state* z, int op, uint8_t v) {
    switch (op) {
    case 0: z80_add_a(z, v, 0); break;
    case 1: z80_add_a(z, v, z->f & z80f::C); break;
    case 2: z80_sub_a(z, v, 0); break;
    case 3: z80_sub_a(z, v, z->f & z80f::C); break;
    case 4:
        z->a &= v;
        z80_setf(z, uint8_t(z80_flags.sz53p[z->a] | z80f::H));
        break;
    case 5:
        z->a ^= v;
        z80_setf(z, z80_flags.sz53p[z->a]);
        break;
    case 6:
        z->a |= v;
        z80_setf(z, z80_flags.sz53p[z->a]);
        break;
    default: z80_cp_a(z, v); break;
    }
}

inline uint8_t z80_inc8(z80_state* z, uint8_t v) {
    uint8_t r = uint8_t(v + 1);
    z80_setf(z, uint8_t((z->f & z80f::C) | z80_flags.sz53[r] | ((r & 0x0F) == 0 ? z80f::H : 0) |
                        (r == 0x80 ? z80f::P : 0)));
    return r;
}
inline uint8_t z80_dec8(z80_state* z, uint8_t v) {
    uint8_t r = uint8_t(v - 1);
    z80_setf(z, uint8_t((z->f & z80f::C) | z80f::N | z80_flags.sz53[r] |
                        ((v & 0x0F) == 0 ? z80f::H : 0) | (r == 0x7F ? z80f::P : 0)));
    return r;
}

// The shifts and rotates of the CB page: RLC RRC RL RR SLA SRA SLL SRL.
inline uint8_t z80_rot(z80_state* z, int op, uint8_t v) {
    unsigned c, r;
    switch (op) {
    case 0:
        c = v >> 7;
        r = unsigned(v << 1) | c;
        break;
    case 1:
        c = v & 1;
        r = unsigned(v >> 1) | unsigned(v << 7);
        break;
    case 2:
        c = v >> 7;
        r = unsigned(v << 1) | (z->f & z80f::C);
        break;
    case 3:
        c = v & 1;
        r = unsigned(v >> 1) | unsigned((z->f & z80f::C) << 7);
        break;
    case 4:
        c = v >> 7;
        r = unsigned(v << 1);
        break;
    case 5:
        c = v & 1;
        r = unsigned(v >> 1) | (v & 0x80u);
        break;
    case 6:
        c = v >> 7;
        r = unsigned(v << 1) | 1;
        break;
    default:
        c = v & 1;
        r = unsigned(v >> 1);
        break;
    }
    z80_setf(z, uint8_t(z80_flags.sz53p[r & 0xFF] | c));
    return uint8_t(r);
}

// BIT n: Z and P when the bit is clear, S when bit 7 is set; bits 3 and 5 from `xy`.
inline void z80_bit(z80_state* z, int n, uint8_t v, uint8_t xy) {
    uint8_t bit = uint8_t(v & (1u << n));
    z80_setf(z, uint8_t((z->f & z80f::C) | z80f::H | (bit ? (bit & z80f::S) : (z80f::Z | z80f::P)) |
                        (xy & z80f::XY)));
}

inline bool z80_cond(const z80_state* z, int cc) {
    switch (cc) {
    case 0: return !(z->f & z80f::Z);
    case 1: return z->f & z80f::Z;
    case 2: return !(z->f & z80f::C);
    case 3: return z->f & z80f::C;
    case 4: return !(z->f & z80f::P);
    case 5: return z->f & z80f::P;
    case 6: return !(z->f & z80f::S);
    default: return z->f & z80f::S;
    }
}

// Decoding by table: Page::run<OP> is the handler of opcode OP, built with the opcode as a
// constant so that its register fields and operation are resolved at build time.
template <typename Page, size_t... I> constexpr auto z80_make_table(std::index_sequence<I...>) {
    return std::array<decltype(&Page::template run<0>), 256>{&Page::template run<int(I)>...};
}
template <typename Page> constexpr auto z80_opcode_table() {
    return z80_make_table<Page>(std::make_index_sequence<256>{});
}

void z80_exec_cb(z80_state* z);
void z80_exec_ed(z80_state* z);
void z80_exec_index_cb(z80_state* z, uint16_t base);
