// Our Z80 interpreter core: one instruction per step, exact T-states, the undocumented flags
// (bits 3 and 5) and instructions, and the NMI and maskable interrupts in modes 0, 1 and 2.
#pragma once

#include <cstdint>

struct z80_state;

using z80_mem_read_fn = uint8_t (*)(void* user, uint16_t address);
using z80_mem_write_fn = void (*)(void* user, uint16_t address, uint8_t value);
// Port callbacks get the whole 16-bit address bus of the I/O cycle: the low byte is the port
// number, the high byte what the instruction puts on A8-A15 (A for IN A,(n) and OUT (n),A,
// B for the (C) forms and the block I/O instructions).
using z80_port_in_fn = uint8_t (*)(z80_state* z, uint16_t port);
using z80_port_out_fn = void (*)(z80_state* z, uint16_t port, uint8_t value);

struct z80_state {
    z80_mem_read_fn mem_read;
    z80_mem_write_fn mem_write;
    z80_port_in_fn port_in;
    z80_port_out_fn port_out;
    void* user;   // handed to the memory callbacks

    uint32_t tstates;   // T-states run, counting up and wrapping

    uint16_t pc, sp, ix, iy;
    uint8_t a, f, b, c, d, e, h, l;
    uint8_t a_, f_, b_, c_, d_, e_, h_, l_;   // the alternate set (EX AF,AF' and EXX)
    uint8_t i, r;
    uint8_t iff1, iff2, im;
    uint8_t halted;
    uint8_t ei_pending;   // the last step was EI (or a lone prefix): no maskable interrupt after it
    uint8_t irq;          // the /INT input, set by the owner before a step; cleared when taken
    uint8_t nmi;          // a latched NMI, taken after the next instruction

    // Internal state that leaks into the flags: the address latch (bits 3 and 5 of BIT n,(HL))
    // and the flags the last instruction produced (bits 3 and 5 of SCF and CCF).
    uint16_t wz;
    uint8_t q;
    uint8_t q_last;
};

// Reset: callbacks and user pointer cleared, T-states 0, PC 0, SP $FFFF, AF $FFFF,
// interrupt mode 0, interrupts disabled, not halted.
void z80_init(z80_state* z);
// One instruction (4 T-states of refresh while halted), then a latched NMI or a maskable
// interrupt when requested and enabled.
void z80_step(z80_state* z);
void z80_pulse_nmi(z80_state* z);
