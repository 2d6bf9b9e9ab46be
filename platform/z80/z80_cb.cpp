// The CB page (shifts, rotates, BIT, RES, SET) and its DD CB / FD CB forms on (IX+d), (IY+d).
#include "platform/z80/z80_internal.h"

namespace {
constexpr unsigned cb_reg_cycles = 8;
constexpr unsigned cb_hl_cycles = 15;       // rotate, RES, SET on (HL)
constexpr unsigned cb_hl_bit_cycles = 12;   // BIT n,(HL)
constexpr unsigned index_cb_cycles = 19;    // after the DD/FD prefix's 4
constexpr unsigned index_cb_bit_cycles = 16;

// Bits 6-7 of a CB opcode: 0 shift/rotate (kind in bits 3-5), 1 BIT, 2 RES, 3 SET.
inline uint8_t cb_apply(z80_state* z, uint8_t op, uint8_t v) {
    int n = (op >> 3) & 7;
    switch (op >> 6) {
    case 0: return z80_rot(z, n, v);
    case 2: return uint8_t(v & ~(1u << n));
    default: return uint8_t(v | (1u << n));
    }
}

// The CB opcode's handlers, by opcode.
struct cb_page {
    template <int OP> static void run(z80_state* z) {
        constexpr uint8_t op = OP;
        constexpr int r = op & 7;
        constexpr bool is_bit = (op >> 6) == 1;
        if constexpr (r == 6) {
            uint16_t a = z80_hl(z);
            uint8_t v = z80_rd(z, a);
            if constexpr (is_bit) {
                // BIT n,(HL) shows bits 11 and 13 of the internal address latch in bits 3 and 5.
                z80_bit(z, (op >> 3) & 7, v, uint8_t(z->wz >> 8));
                z->tstates += cb_hl_bit_cycles;
            } else {
                z80_wr(z, a, cb_apply(z, op, v));
                z->tstates += cb_hl_cycles;
            }
        } else {
            z->tstates += cb_reg_cycles;
            uint8_t v = z80_get_r<0>(z, r);
            if constexpr (is_bit) z80_bit(z, (op >> 3) & 7, v, v);
            else z80_set_r<0>(z, r, cb_apply(z, op, v));
        }
    }
};

// DD CB d op / FD CB d op on the address a = IX+d or IY+d, by opcode.
struct index_cb_page {
    template <int OP> static void run(z80_state* z, uint16_t a) {
        constexpr uint8_t op = OP;
        uint8_t v = z80_rd(z, a);
        if constexpr ((op >> 6) == 1) {
            z80_bit(z, (op >> 3) & 7, v, uint8_t(a >> 8));
            z->tstates += index_cb_bit_cycles;
        } else {
            uint8_t res = cb_apply(z, op, v);
            z80_wr(z, a, res);
            if constexpr ((op & 7) != 6) z80_set_r<0>(z, op & 7, res);
            z->tstates += index_cb_cycles;
        }
    }
};
}   // namespace

void z80_exec_cb(z80_state* z) {
    static constexpr auto table = z80_opcode_table<cb_page>();
    table[z80_fetch_op(z)](z);
}

// DD CB d op / FD CB d op: the displacement comes before the opcode, neither is an M1 fetch.
// Every form works on (IX+d); the non-BIT forms with a register field other than 6 also copy
// the result into that register (H and L, not the index halves).
void z80_exec_index_cb(z80_state* z, uint16_t base) {
    static constexpr auto table = z80_opcode_table<index_cb_page>();
    int8_t d = int8_t(z80_fetch(z));
    uint8_t op = z80_fetch(z);
    uint16_t a = uint16_t(base + d);
    z->wz = a;
    table[op](z, a);
}
