// The Z80's reset, step and interrupts, and the unprefixed opcodes with their DD and FD forms.
#include "platform/z80/z80.h"

#include <array>
#include <cstring>

#include "platform/z80/z80_internal.h"

using namespace z80f;

namespace {

// T-states of the unprefixed opcodes; JR, CALL and RET, conditional or not, list the not-taken
// time and the taken path adds its extra below. The prefixes $CB, $DD, $ED and $FD
// are 0 here: their pages count their own.
// clang-format off
constexpr uint8_t main_cycles[256] = {
//   0   1   2   3   4   5   6   7   8   9   A   B   C   D   E   F
     4, 10,  7,  6,  4,  4,  7,  4,  4, 11,  7,  6,  4,  4,  7,  4,  // 0x
     8, 10,  7,  6,  4,  4,  7,  4,  7, 11,  7,  6,  4,  4,  7,  4,  // 1x
     7, 10, 16,  6,  4,  4,  7,  4,  7, 11, 16,  6,  4,  4,  7,  4,  // 2x
     7, 10, 13,  6, 11, 11, 10,  4,  7, 11, 13,  6,  4,  4,  7,  4,  // 3x
     4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // 4x
     4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // 5x
     4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // 6x
     7,  7,  7,  7,  7,  7,  4,  7,  4,  4,  4,  4,  4,  4,  7,  4,  // 7x
     4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // 8x
     4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // 9x
     4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // Ax
     4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // Bx
     5, 10, 10, 10, 10, 11,  7, 11,  5, 10, 10,  0, 10, 10,  7, 11,  // Cx
     5, 10, 10, 11, 10, 11,  7, 11,  5,  4, 10, 11, 10,  0,  7, 11,  // Dx
     5, 10, 10, 19, 10, 11,  7, 11,  5,  4, 10,  4, 10,  0,  7, 11,  // Ex
     5, 10, 10,  4, 10, 11,  7, 11,  5,  6, 10,  4, 10,  0,  7, 11,  // Fx
};
// clang-format on

constexpr unsigned jr_taken_extra = 5;        // JR cc and DJNZ
constexpr unsigned ret_taken_extra = 6;       // RET cc: 5 -> 11
constexpr unsigned call_taken_extra = 7;      // CALL cc: 10 -> 17
constexpr unsigned index_prefix_cycles = 4;   // a DD or FD prefix
constexpr unsigned index_mem_extra = 8;       // (IX+d) operand: displacement fetch and add
constexpr unsigned index_ld_n_extra = 5;      // LD (IX+d),n overlaps the add with the n fetch

constexpr uint16_t nmi_vector = 0x0066;
constexpr uint16_t rst38_vector = 0x0038;
constexpr unsigned nmi_cycles = 11;
constexpr unsigned int_cycles[3] = {11, 13, 19};   // modes 0, 1, 2
constexpr uint8_t idle_bus = 0xFF;                 // data bus during the acknowledge

// One handler per opcode and index register: the opcode is a constant inside each, so the
// register fields, ALU operation and condition of the opcode are resolved when it is built.
template <int X> struct main_page {
    template <int OP> static void run(z80_state* z);
    static const std::array<void (*)(z80_state*), 256> table;
};

// The memory operand of an opcode's (HL) form: HL, or IX/IY plus the displacement byte that
// follows the opcode; the index forms leave the address in WZ.
template <int X> inline uint16_t mem_operand(z80_state* z) {
    if constexpr (X == 0) {
        return z80_hl(z);
    } else {
        int8_t d = int8_t(z80_fetch(z));
        uint16_t a = uint16_t(z80_xy<X>(z) + d);
        z->wz = a;
        z->tstates += index_mem_extra;
        return a;
    }
}

template <int X> inline void add16(z80_state* z, uint16_t v) {
    unsigned hl = z80_xy<X>(z), r = hl + v;
    z->wz = uint16_t(hl + 1);
    z80_setf(z, uint8_t((z->f & SZP) | ((r >> 8) & XY) | (((hl ^ v ^ r) >> 8) & H) | (r >> 16)));
    z80_set_xy<X>(z, uint16_t(r));
}

inline void jr(z80_state* z, bool taken) {
    int8_t d = int8_t(z80_fetch(z));
    if (taken) {
        z->pc = uint16_t(z->pc + d);
        z->wz = z->pc;
        z->tstates += jr_taken_extra;
    }
}

inline void jp(z80_state* z, bool taken) {
    uint16_t a = z80_fetch16(z);
    z->wz = a;
    if (taken) z->pc = a;
}

inline void call(z80_state* z, bool taken) {
    uint16_t a = z80_fetch16(z);
    z->wz = a;
    if (taken) {
        z80_push(z, z->pc);
        z->pc = a;
        z->tstates += call_taken_extra;
    }
}

inline void ret(z80_state* z) {
    z->pc = z80_pop(z);
    z->wz = z->pc;
}

// A DD or FD prefix followed by another prefix does nothing but take its 4 T-states: the step
// ends there and the next one starts at the second prefix, so a run of prefixes never nests.
// No maskable interrupt is taken between a prefix and what follows it.
template <int X> inline void index_prefix(z80_state* z) {
    z->tstates += index_prefix_cycles;
    uint8_t r = z->r;
    uint8_t next = z80_fetch_op(z);
    if (next == 0xDD || next == 0xFD) {
        z->pc = uint16_t(z->pc - 1);   // the next step fetches it again
        z->r = r;
        z->ei_pending = 1;
        return;
    }
    main_page<X>::table[next](z);
}

template <int X> [[gnu::always_inline]] inline void exec_main(z80_state* z, uint8_t op) {
    z->tstates += main_cycles[op];

    if (op >= 0x40 && op < 0x80 && op != 0x76) {   // LD r,r'
        int dst = (op >> 3) & 7, src = op & 7;
        if (src == 6) z80_set_r<0>(z, dst, z80_rd(z, mem_operand<X>(z)));
        else if (dst == 6) z80_wr(z, mem_operand<X>(z), z80_get_r<0>(z, src));
        else z80_set_r<X>(z, dst, z80_get_r<X>(z, src));
        return;
    }
    if (op >= 0x80 && op < 0xC0) {   // ALU A,r
        int src = op & 7;
        uint8_t v = src == 6 ? z80_rd(z, mem_operand<X>(z)) : z80_get_r<X>(z, src);
        z80_alu(z, (op >> 3) & 7, v);
        return;
    }

    switch (op) {
    case 0x00: break;                                     // NOP
    case 0x01: z80_set_bc(z, z80_fetch16(z)); break;      // LD BC,nn
    case 0x11: z80_set_de(z, z80_fetch16(z)); break;      // LD DE,nn
    case 0x21: z80_set_xy<X>(z, z80_fetch16(z)); break;   // LD HL,nn
    case 0x31: z->sp = z80_fetch16(z); break;             // LD SP,nn

    case 0x02:   // LD (BC),A
        z80_wr(z, z80_bc(z), z->a);
        z->wz = uint16_t(((z80_bc(z) + 1) & 0xFF) | z->a << 8);
        break;
    case 0x12:   // LD (DE),A
        z80_wr(z, z80_de(z), z->a);
        z->wz = uint16_t(((z80_de(z) + 1) & 0xFF) | z->a << 8);
        break;
    case 0x0A:
        z->a = z80_rd(z, z80_bc(z));
        z->wz = uint16_t(z80_bc(z) + 1);
        break;   // LD A,(BC)
    case 0x1A:
        z->a = z80_rd(z, z80_de(z));
        z->wz = uint16_t(z80_de(z) + 1);
        break;   // LD A,(DE)

    case 0x22: {   // LD (nn),HL
        uint16_t a = z80_fetch16(z);
        z80_wr16(z, a, z80_xy<X>(z));
        z->wz = uint16_t(a + 1);
        break;
    }
    case 0x2A: {   // LD HL,(nn)
        uint16_t a = z80_fetch16(z);
        z80_set_xy<X>(z, z80_rd16(z, a));
        z->wz = uint16_t(a + 1);
        break;
    }
    case 0x32: {   // LD (nn),A
        uint16_t a = z80_fetch16(z);
        z80_wr(z, a, z->a);
        z->wz = uint16_t(((a + 1) & 0xFF) | z->a << 8);
        break;
    }
    case 0x3A: {   // LD A,(nn)
        uint16_t a = z80_fetch16(z);
        z->a = z80_rd(z, a);
        z->wz = uint16_t(a + 1);
        break;
    }

    case 0x03: z80_set_bc(z, uint16_t(z80_bc(z) + 1)); break;   // INC rr / DEC rr
    case 0x13: z80_set_de(z, uint16_t(z80_de(z) + 1)); break;
    case 0x23: z80_set_xy<X>(z, uint16_t(z80_xy<X>(z) + 1)); break;
    case 0x33: z->sp = uint16_t(z->sp + 1); break;
    case 0x0B: z80_set_bc(z, uint16_t(z80_bc(z) - 1)); break;
    case 0x1B: z80_set_de(z, uint16_t(z80_de(z) - 1)); break;
    case 0x2B: z80_set_xy<X>(z, uint16_t(z80_xy<X>(z) - 1)); break;
    case 0x3B: z->sp = uint16_t(z->sp - 1); break;

    case 0x09: add16<X>(z, z80_bc(z)); break;   // ADD HL,rr
    case 0x19: add16<X>(z, z80_de(z)); break;
    case 0x29: add16<X>(z, z80_xy<X>(z)); break;
    case 0x39: add16<X>(z, z->sp); break;

    case 0x04:
    case 0x0C:
    case 0x14:
    case 0x1C:
    case 0x24:
    case 0x2C:
    case 0x3C: {   // INC r
        int r = (op >> 3) & 7;
        z80_set_r<X>(z, r, z80_inc8(z, z80_get_r<X>(z, r)));
        break;
    }
    case 0x05:
    case 0x0D:
    case 0x15:
    case 0x1D:
    case 0x25:
    case 0x2D:
    case 0x3D: {   // DEC r
        int r = (op >> 3) & 7;
        z80_set_r<X>(z, r, z80_dec8(z, z80_get_r<X>(z, r)));
        break;
    }
    case 0x34: {   // INC (HL)
        uint16_t a = mem_operand<X>(z);
        z80_wr(z, a, z80_inc8(z, z80_rd(z, a)));
        break;
    }
    case 0x35: {   // DEC (HL)
        uint16_t a = mem_operand<X>(z);
        z80_wr(z, a, z80_dec8(z, z80_rd(z, a)));
        break;
    }

    case 0x06:
    case 0x0E:
    case 0x16:
    case 0x1E:
    case 0x26:
    case 0x2E:
    case 0x3E:   // LD r,n
        z80_set_r<X>(z, (op >> 3) & 7, z80_fetch(z));
        break;
    case 0x36: {   // LD (HL),n
        uint16_t a;
        if constexpr (X == 0) {
            a = z80_hl(z);
        } else {
            int8_t d = int8_t(z80_fetch(z));
            a = uint16_t(z80_xy<X>(z) + d);
            z->wz = a;
            z->tstates += index_ld_n_extra;
        }
        z80_wr(z, a, z80_fetch(z));
        break;
    }

    case 0x07: {   // RLCA
        z->a = uint8_t(z->a << 1 | z->a >> 7);
        z80_setf(z, uint8_t((z->f & SZP) | (z->a & (XY | C))));
        break;
    }
    case 0x0F: {   // RRCA
        uint8_t c = z->a & 1;
        z->a = uint8_t(z->a >> 1 | z->a << 7);
        z80_setf(z, uint8_t((z->f & SZP) | (z->a & XY) | c));
        break;
    }
    case 0x17: {   // RLA
        uint8_t c = z->a >> 7;
        z->a = uint8_t(z->a << 1 | (z->f & C));
        z80_setf(z, uint8_t((z->f & SZP) | (z->a & XY) | c));
        break;
    }
    case 0x1F: {   // RRA
        uint8_t c = z->a & 1;
        z->a = uint8_t(z->a >> 1 | (z->f & C) << 7);
        z80_setf(z, uint8_t((z->f & SZP) | (z->a & XY) | c));
        break;
    }

    case 0x08: {   // EX AF,AF'
        uint8_t a = z->a, f = z->f;
        z->a = z->a_;
        z->f = z->f_;
        z->a_ = a;
        z->f_ = f;
        break;
    }
    case 0xD9: {   // EXX
        uint8_t t;
        t = z->b;
        z->b = z->b_;
        z->b_ = t;
        t = z->c;
        z->c = z->c_;
        z->c_ = t;
        t = z->d;
        z->d = z->d_;
        z->d_ = t;
        t = z->e;
        z->e = z->e_;
        z->e_ = t;
        t = z->h;
        z->h = z->h_;
        z->h_ = t;
        t = z->l;
        z->l = z->l_;
        z->l_ = t;
        break;
    }
    case 0xEB: {   // EX DE,HL
        uint8_t t;
        t = z->d;
        z->d = z->h;
        z->h = t;
        t = z->e;
        z->e = z->l;
        z->l = t;
        break;
    }
    case 0xE3: {   // EX (SP),HL
        uint16_t v = z80_rd16(z, z->sp);
        z80_wr16(z, z->sp, z80_xy<X>(z));
        z80_set_xy<X>(z, v);
        z->wz = v;
        break;
    }

    case 0x10:
        z->b = uint8_t(z->b - 1);
        jr(z, z->b != 0);
        break;                              // DJNZ
    case 0x18: jr(z, true); break;          // JR e
    case 0x20: jr(z, !(z->f & Z)); break;   // JR NZ
    case 0x28: jr(z, z->f & Z); break;      // JR Z
    case 0x30: jr(z, !(z->f & C)); break;   // JR NC
    case 0x38: jr(z, z->f & C); break;      // JR C

    case 0x27: {   // DAA
        uint8_t a = z->a, f = z->f, corr = 0, carry = f & C, half;
        if ((f & H) || (a & 0x0F) > 9) corr = 0x06;
        if (carry || a > 0x99) {
            corr |= 0x60;
            carry = C;
        }
        uint8_t r;
        if (f & N) {
            r = uint8_t(a - corr);
            half = ((f & H) && (a & 0x0F) < 6) ? H : 0;
        } else {
            r = uint8_t(a + corr);
            half = (a & 0x0F) > 9 ? H : 0;
        }
        z80_setf(z, uint8_t(z80_flags.sz53p[r] | (f & N) | carry | half));
        z->a = r;
        break;
    }
    case 0x2F:   // CPL
        z->a = uint8_t(~z->a);
        z80_setf(z, uint8_t((z->f & (SZP | C)) | H | N | (z->a & XY)));
        break;
    // SCF and CCF: bits 3 and 5 come from A, ORed with F's own unless the previous
    // instruction had just written the flags.
    case 0x37:   // SCF
        z80_setf(z, uint8_t((z->f & SZP) | C | (((z->q_last ^ z->f) | z->a) & XY)));
        break;
    case 0x3F:   // CCF
        z80_setf(z,
                 uint8_t((z->f & SZP) | ((z->f & C) ? H : C) | (((z->q_last ^ z->f) | z->a) & XY)));
        break;

    case 0x76: z->halted = 1; break;   // HALT

    case 0xC0:
    case 0xC8:
    case 0xD0:
    case 0xD8:   // RET cc
    case 0xE0:
    case 0xE8:
    case 0xF0:
    case 0xF8:
        if (z80_cond(z, (op >> 3) & 7)) {
            ret(z);
            z->tstates += ret_taken_extra;
        }
        break;
    case 0xC9: ret(z); break;   // RET

    case 0xC2:
    case 0xCA:
    case 0xD2:
    case 0xDA:   // JP cc,nn
    case 0xE2:
    case 0xEA:
    case 0xF2:
    case 0xFA: jp(z, z80_cond(z, (op >> 3) & 7)); break;
    case 0xC3: jp(z, true); break;            // JP nn
    case 0xE9: z->pc = z80_xy<X>(z); break;   // JP (HL)

    case 0xC4:
    case 0xCC:
    case 0xD4:
    case 0xDC:   // CALL cc,nn
    case 0xE4:
    case 0xEC:
    case 0xF4:
    case 0xFC: call(z, z80_cond(z, (op >> 3) & 7)); break;
    case 0xCD: call(z, true); break;   // CALL nn

    case 0xC7:
    case 0xCF:
    case 0xD7:
    case 0xDF:   // RST p
    case 0xE7:
    case 0xEF:
    case 0xF7:
    case 0xFF:
        z80_push(z, z->pc);
        z->pc = op & 0x38;
        z->wz = z->pc;
        break;

    case 0xC1: z80_set_bc(z, z80_pop(z)); break;   // POP rr
    case 0xD1: z80_set_de(z, z80_pop(z)); break;
    case 0xE1: z80_set_xy<X>(z, z80_pop(z)); break;
    case 0xF1: {
        uint16_t v = z80_pop(z);
        z->a = uint8_t(v >> 8);
        z->f = uint8_t(v);
        break;
    }
    case 0xC5: z80_push(z, z80_bc(z)); break;   // PUSH rr
    case 0xD5: z80_push(z, z80_de(z)); break;
    case 0xE5: z80_push(z, z80_xy<X>(z)); break;
    case 0xF5: z80_push(z, uint16_t(z->a << 8 | z->f)); break;

    case 0xC6:
    case 0xCE:
    case 0xD6:
    case 0xDE:   // ALU A,n
    case 0xE6:
    case 0xEE:
    case 0xF6:
    case 0xFE: z80_alu(z, (op >> 3) & 7, z80_fetch(z)); break;

    case 0xD3: {   // OUT (n),A
        uint8_t n = z80_fetch(z);
        z->port_out(z, uint16_t(z->a << 8 | n), z->a);
        z->wz = uint16_t(z->a << 8 | ((n + 1) & 0xFF));
        break;
    }
    case 0xDB: {   // IN A,(n)
        uint16_t port = uint16_t(z->a << 8 | z80_fetch(z));
        z->a = z->port_in(z, port);
        z->wz = uint16_t(port + 1);
        break;
    }

    case 0xF3: z->iff1 = z->iff2 = 0; break;   // DI
    case 0xFB:
        z->iff1 = z->iff2 = 1;
        z->ei_pending = 1;
        break;                                // EI
    case 0xF9: z->sp = z80_xy<X>(z); break;   // LD SP,HL

    case 0xCB:
        if constexpr (X == 0) z80_exec_cb(z);
        else z80_exec_index_cb(z, z80_xy<X>(z));
        break;
    case 0xED: z80_exec_ed(z); break;
    case 0xDD: index_prefix<1>(z); break;
    case 0xFD: index_prefix<2>(z); break;
    default: break;
    }
}

template <int X> template <int OP> void main_page<X>::run(z80_state* z) {
    exec_main<X>(z, uint8_t(OP));
}
template <int X>
const std::array<void (*)(z80_state*), 256> main_page<X>::table = z80_opcode_table<main_page<X>>();

// After the step: the latched NMI, or else a requested maskable interrupt when enabled.
[[gnu::noinline]] void take_interrupt(z80_state* z) {
    if (z->nmi) {
        z->nmi = 0;
        z->halted = 0;
        z->iff1 = 0;
        z->r = uint8_t((z->r & 0x80) | ((z->r + 1) & 0x7F));
        z80_push(z, z->pc);
        z->pc = nmi_vector;
        z->wz = z->pc;
        z->tstates += nmi_cycles;
        return;
    }
    z->irq = 0;
    z->halted = 0;
    z->iff1 = z->iff2 = 0;
    z->r = uint8_t((z->r & 0x80) | ((z->r + 1) & 0x7F));
    z80_push(z, z->pc);
    if (z->im == 2) {
        // The acknowledge reads the idle bus as the low byte of the vector address.
        z->pc = z80_rd16(z, uint16_t(z->i << 8 | idle_bus));
    } else {
        // Mode 0 executes the idle bus byte, $FF: RST $38, like mode 1.
        z->pc = rst38_vector;
    }
    z->wz = z->pc;
    z->tstates += int_cycles[z->im > 2 ? 2 : z->im];
}

}   // namespace

void z80_init(z80_state* z) {
    memset(z, 0, sizeof *z);
    z->sp = 0xFFFF;
    z->a = z->f = 0xFF;
}

void z80_step(z80_state* z) {
    z->q_last = z->q;
    z->q = 0;
    z->ei_pending = 0;
    if (z->halted) [[unlikely]] {
        // A halted Z80 keeps executing NOPs at the HALT: refresh cycles, PC stays.
        z->r = uint8_t((z->r & 0x80) | ((z->r + 1) & 0x7F));
        z->tstates += 4;
    } else {
        main_page<0>::table[z80_fetch_op(z)](z);
    }
    if (z->nmi || (z->irq && z->iff1 && !z->ei_pending)) take_interrupt(z);
}

void z80_pulse_nmi(z80_state* z) { z->nmi = 1; }
