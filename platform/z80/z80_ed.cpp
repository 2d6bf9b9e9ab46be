// The ED page: 16-bit arithmetic, I/O through (C), interrupt modes and returns, the I and R
// registers, RLD/RRD and the block instructions. Unassigned ED opcodes are 8 T-state NOPs.
#include "platform/z80/z80_internal.h"

using namespace z80f;

namespace {

constexpr unsigned ed_nop_cycles = 8;
constexpr unsigned block_cycles = 16;        // LDI CPI INI OUTI and their D forms
constexpr unsigned block_repeat_extra = 5;   // a repeating LDIR ... OTDR step

// T-states of $ED40-$ED7F, row by row as the opcodes run.
// clang-format off
constexpr uint8_t ed_cycles[64] = {
//   0   1   2   3   4   5   6   7   8   9   A   B   C   D   E   F
    12, 12, 15, 20,  8, 14,  8,  9, 12, 12, 15, 20,  8, 14,  8,  9,  // 4x
    12, 12, 15, 20,  8, 14,  8,  9, 12, 12, 15, 20,  8, 14,  8,  9,  // 5x
    12, 12, 15, 20,  8, 14,  8, 18, 12, 12, 15, 20,  8, 14,  8, 18,  // 6x
    12, 12, 15, 20,  8, 14,  8,  8, 12, 12, 15, 20,  8, 14,  8,  8,  // 7x
};
// clang-format on

// Interrupt mode set by $ED46 + 8k: 0, 0, 1, 2, 0, 0, 1, 2 (the odd rows are undocumented).
constexpr uint8_t im_modes[8] = {0, 0, 1, 2, 0, 0, 1, 2};

inline uint16_t pair(const z80_state* z, int p) {   // BC DE HL SP by bits 4-5
    switch (p) {
    case 0: return z80_bc(z);
    case 1: return z80_de(z);
    case 2: return z80_hl(z);
    default: return z->sp;
    }
}
inline void set_pair(z80_state* z, int p, uint16_t v) {
    switch (p) {
    case 0: z80_set_bc(z, v); break;
    case 1: z80_set_de(z, v); break;
    case 2: z80_set_hl(z, v); break;
    default: z->sp = v; break;
    }
}

inline void adc16(z80_state* z, uint16_t v) {
    unsigned hl = z80_hl(z), r = hl + v + (z->f & C);
    z->wz = uint16_t(hl + 1);
    z80_setf(z, uint8_t(((r >> 8) & (S | XY)) | ((r & 0xFFFF) ? 0 : Z) | (((hl ^ v ^ r) >> 8) & H) |
                        ((((hl ^ ~unsigned(v)) & (hl ^ r)) >> 13) & P) | ((r >> 16) & C)));
    z80_set_hl(z, uint16_t(r));
}
inline void sbc16(z80_state* z, uint16_t v) {
    unsigned hl = z80_hl(z), r = hl - v - (z->f & C);
    z->wz = uint16_t(hl + 1);
    z80_setf(z, uint8_t(((r >> 8) & (S | XY)) | ((r & 0xFFFF) ? 0 : Z) | N |
                        (((hl ^ v ^ r) >> 8) & H) | ((((hl ^ v) & (hl ^ r)) >> 13) & P) |
                        ((r >> 16) & C)));
    z80_set_hl(z, uint16_t(r));
}

// A repeating block instruction steps PC back onto itself; bits 3 and 5 of F then come from
// the high byte of that PC.
inline void block_repeat(z80_state* z) {
    z->pc = uint16_t(z->pc - 2);
    z->wz = uint16_t(z->pc + 1);
    z->tstates += block_repeat_extra;
    z->f = uint8_t((z->f & ~XY) | ((z->pc >> 8) & XY));
    z->q = z->f;
}

inline void ldi(z80_state* z, int dir, bool repeat) {
    uint8_t v = z80_rd(z, z80_hl(z));
    z80_wr(z, z80_de(z), v);
    z80_set_hl(z, uint16_t(z80_hl(z) + dir));
    z80_set_de(z, uint16_t(z80_de(z) + dir));
    uint16_t bc = uint16_t(z80_bc(z) - 1);
    z80_set_bc(z, bc);
    uint8_t n = uint8_t(v + z->a);
    z80_setf(z, uint8_t((z->f & (S | Z | C)) | (bc ? P : 0) | (n & X) | ((n & 0x02) << 4)));
    z->tstates += block_cycles;
    if (repeat && bc) block_repeat(z);
}

inline void cpi(z80_state* z, int dir, bool repeat) {
    uint8_t v = z80_rd(z, z80_hl(z));
    uint8_t r = uint8_t(z->a - v);
    uint8_t half = (z->a ^ v ^ r) & H;
    uint8_t n = uint8_t(r - (half ? 1 : 0));
    z80_set_hl(z, uint16_t(z80_hl(z) + dir));
    uint16_t bc = uint16_t(z80_bc(z) - 1);
    z80_set_bc(z, bc);
    z->wz = uint16_t(z->wz + dir);
    z80_setf(z, uint8_t((z->f & C) | N | (z80_flags.sz53[r] & (S | Z)) | half | (bc ? P : 0) |
                        (n & X) | ((n & 0x02) << 4)));
    z->tstates += block_cycles;
    if (repeat && bc && r) block_repeat(z);
}

// The flags of INI/IND/OUTI/OUTD: S Z and bits 3, 5 from the decremented B; N from bit 7 of
// the byte moved; H and C from the carry of k = byte + (C +/- 1, or L after the step); P the
// parity of (k & 7) ^ B. A repeating step then reworks P and H from B once more.
inline void block_io_flags(z80_state* z, uint8_t v, unsigned k, bool repeat) {
    uint8_t b = z->b;
    uint8_t f = uint8_t(z80_flags.sz53[b] | ((v & 0x80) ? N : 0) | (k > 0xFF ? (H | C) : 0) |
                        (z80_flags.sz53p[(k & 7) ^ b] & P));
    z80_setf(z, f);
    z->tstates += block_cycles;
    if (!(repeat && b)) return;
    block_repeat(z);
    f = z->f;
    uint8_t p;
    if (f & C) {
        if (v & 0x80) {
            p = z80_flags.sz53p[(b - 1) & 7] & P;
            f = uint8_t((f & ~H) | ((b & 0x0F) == 0x00 ? H : 0));
        } else {
            p = z80_flags.sz53p[(b + 1) & 7] & P;
            f = uint8_t((f & ~H) | ((b & 0x0F) == 0x0F ? H : 0));
        }
    } else {
        p = z80_flags.sz53p[b & 7] & P;
    }
    f = uint8_t(f ^ p ^ P);
    z80_setf(z, f);
}

inline void ini(z80_state* z, int dir, bool repeat) {
    uint16_t bc = z80_bc(z);
    uint8_t v = z->port_in(z, bc);
    z->wz = uint16_t(bc + dir);
    z80_wr(z, z80_hl(z), v);
    z->b = uint8_t(z->b - 1);
    z80_set_hl(z, uint16_t(z80_hl(z) + dir));
    block_io_flags(z, v, unsigned(v) + uint8_t(z->c + dir), repeat);
}

inline void outi(z80_state* z, int dir, bool repeat) {
    uint8_t v = z80_rd(z, z80_hl(z));
    z->b = uint8_t(z->b - 1);
    uint16_t bc = z80_bc(z);
    z->port_out(z, bc, v);
    z->wz = uint16_t(bc + dir);
    z80_set_hl(z, uint16_t(z80_hl(z) + dir));
    block_io_flags(z, v, unsigned(v) + z->l, repeat);
}

[[gnu::always_inline]] inline void exec_ed_4x_7x(z80_state* z, uint8_t op) {
    z->tstates += ed_cycles[op - 0x40];
    int r = (op >> 3) & 7, p = (op >> 4) & 3;
    switch (op & 7) {
    case 0: {   // IN r,(C)
        uint16_t bc = z80_bc(z);
        uint8_t v = z->port_in(z, bc);
        z->wz = uint16_t(bc + 1);
        z80_setf(z, uint8_t((z->f & C) | z80_flags.sz53p[v]));
        if (r != 6) z80_set_r<0>(z, r, v);   // $ED70 sets the flags only
        break;
    }
    case 1: {   // OUT (C),r
        uint16_t bc = z80_bc(z);
        z->port_out(z, bc, r == 6 ? 0 : z80_get_r<0>(z, r));
        z->wz = uint16_t(bc + 1);
        break;
    }
    case 2:   // SBC/ADC HL,rr
        if (op & 8) adc16(z, pair(z, p));
        else sbc16(z, pair(z, p));
        break;
    case 3: {   // LD (nn),rr / LD rr,(nn)
        uint16_t a = z80_fetch16(z);
        if (op & 8) set_pair(z, p, z80_rd16(z, a));
        else z80_wr16(z, a, pair(z, p));
        z->wz = uint16_t(a + 1);
        break;
    }
    case 4: {   // NEG
        uint8_t v = z->a;
        z->a = 0;
        z80_sub_a(z, v, 0);
        break;
    }
    case 5:   // RETN / RETI
        z->iff1 = z->iff2;
        z->pc = z80_pop(z);
        z->wz = z->pc;
        break;
    case 6: z->im = im_modes[r]; break;   // IM 0/1/2
    default:
        switch (op) {
        case 0x47: z->i = z->a; break;   // LD I,A
        case 0x4F: z->r = z->a; break;   // LD R,A
        case 0x57:                       // LD A,I
        case 0x5F:                       // LD A,R
            z->a = op == 0x57 ? z->i : z->r;
            z80_setf(z, uint8_t((z->f & C) | z80_flags.sz53[z->a] | (z->iff2 ? P : 0)));
            break;
        case 0x67: {   // RRD
            uint16_t hl = z80_hl(z);
            uint8_t v = z80_rd(z, hl);
            z80_wr(z, hl, uint8_t(z->a << 4 | v >> 4));
            z->a = uint8_t((z->a & 0xF0) | (v & 0x0F));
            z80_setf(z, uint8_t((z->f & C) | z80_flags.sz53p[z->a]));
            z->wz = uint16_t(hl + 1);
            break;
        }
        case 0x6F: {   // RLD
            uint16_t hl = z80_hl(z);
            uint8_t v = z80_rd(z, hl);
            z80_wr(z, hl, uint8_t(v << 4 | (z->a & 0x0F)));
            z->a = uint8_t((z->a & 0xF0) | v >> 4);
            z80_setf(z, uint8_t((z->f & C) | z80_flags.sz53p[z->a]));
            z->wz = uint16_t(hl + 1);
            break;
        }
        default: break;   // $ED77, $ED7F: NOP
        }
        break;
    }
}

// The ED opcode's handlers, by opcode.
struct ed_page {
    template <int OP> static void run(z80_state* z) {
        if constexpr (OP >= 0x40 && OP < 0x80) {
            exec_ed_4x_7x(z, uint8_t(OP));
            return;
        }
        switch (OP) {
        case 0xA0: ldi(z, 1, false); break;
        case 0xA8: ldi(z, -1, false); break;
        case 0xB0: ldi(z, 1, true); break;
        case 0xB8: ldi(z, -1, true); break;
        case 0xA1: cpi(z, 1, false); break;
        case 0xA9: cpi(z, -1, false); break;
        case 0xB1: cpi(z, 1, true); break;
        case 0xB9: cpi(z, -1, true); break;
        case 0xA2: ini(z, 1, false); break;
        case 0xAA: ini(z, -1, false); break;
        case 0xB2: ini(z, 1, true); break;
        case 0xBA: ini(z, -1, true); break;
        case 0xA3: outi(z, 1, false); break;
        case 0xAB: outi(z, -1, false); break;
        case 0xB3: outi(z, 1, true); break;
        case 0xBB: outi(z, -1, true); break;
        default: z->tstates += ed_nop_cycles; break;
        }
    }
};

}   // namespace

void z80_exec_ed(z80_state* z) {
    static constexpr auto table = z80_opcode_table<ed_page>();
    table[z80_fetch_op(z)](z);
}
