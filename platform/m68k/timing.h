// The 68000's execution-time tables that depend only on an addressing mode, in 12 MHz clocks,
// as the manual prints them. The interpreter and the translator both take them from here.
#pragma once

#include "platform/m68k/decoder.h"

//  mode            byte/word  long      mode            byte/word  long
//  Dn, An              0        0       (d16,An)            8       12
//  (An), (An)+         4        8       (d8,An,Xn)         10       14
//  -(An)               6       10       (xxx).W             8       12
//  #<data>             4        8       (xxx).L            12       16
//  (d16,PC)            8       12       (d8,PC,Xn)         10       14
constexpr int m68k_ea_time(m68k_mode mode, int size) {
    const bool l = size == 4;
    switch (mode) {
    case m68k_mode::ind:
    case m68k_mode::postinc: return l ? 8 : 4;
    case m68k_mode::predec: return l ? 10 : 6;
    case m68k_mode::disp:
    case m68k_mode::abs_w:
    case m68k_mode::pc_disp: return l ? 12 : 8;
    case m68k_mode::index:
    case m68k_mode::pc_index: return l ? 14 : 10;
    case m68k_mode::abs_l: return l ? 16 : 12;
    case m68k_mode::imm: return l ? 8 : 4;
    default: return 0;
    }
}

// LEA of a control mode: (An) 4, d16 8, d8 12, abs.W 8, abs.L 12, PC-relative as d16 and d8.
// PEA takes 8 more.
constexpr int m68k_address_time(m68k_mode mode) {
    switch (mode) {
    case m68k_mode::ind: return 4;
    case m68k_mode::index:
    case m68k_mode::pc_index:
    case m68k_mode::abs_l: return 12;
    default: return 8;
    }
}

// JMP: (An) 8, d16 10, d8 14, abs.W 10, abs.L 12, PC-relative as d16 and d8. JSR takes 8 more.
constexpr int m68k_jump_time(m68k_mode mode) {
    switch (mode) {
    case m68k_mode::ind: return 8;
    case m68k_mode::index:
    case m68k_mode::pc_index: return 14;
    case m68k_mode::abs_l: return 12;
    default: return 10;
    }
}

// MOVEM registers to memory: (An) and -(An) 8, d16 12, d8 14, abs.W 12, abs.L 16; memory to
// registers 4 more; then 4 per word or 8 per long register.
constexpr int m68k_movem_base(m68k_mode mode) {
    switch (mode) {
    case m68k_mode::ind:
    case m68k_mode::predec:
    case m68k_mode::postinc: return 8;
    case m68k_mode::disp:
    case m68k_mode::abs_w:
    case m68k_mode::pc_disp: return 12;
    case m68k_mode::index:
    case m68k_mode::pc_index: return 14;
    case m68k_mode::abs_l: return 16;
    default: return 0;
    }
}
