// The guest 68000's registers, the master clock and the two page tables: one global record
// shared by translated routines, the dispatcher, the interpreter bridge, verification and the bus.
#pragma once

#include <cstdint>

constexpr int page_count = 256;   // 24-bit space in 64 KB pages
constexpr uint32_t page_size = 0x10000;

struct cpu_state {
    uint64_t native_insns;   // instructions run by translated code
    int64_t cycle_target;    // the dispatcher stops when cycles reaches it
    int64_t cycles;          // 12 MHz clocks since start; never reset
    uint32_t d_regs[8];
    uint32_t a_regs[8];   // a_regs[7] is the active stack pointer
    uint32_t other_sp;    // USP while S = 1, SSP while S = 0
    uint32_t pc;          // all 32 bits kept; lookups and accesses use the low 24
    uint8_t flag_x, flag_n, flag_z, flag_v, flag_c;
    uint8_t flag_s;
    uint8_t flag_t;
    uint8_t int_mask;
    uint8_t stopped;
    uint32_t bank_offset;   // selected bank of $200000-$2FFFFF, bank x 0x100000
    uint8_t* write_pages[page_count];
    const uint8_t* read_pages[page_count];
};

extern cpu_state cpu;

//  irq_pending  -----xxx
//               -----x-- level 3: reset / watchdog
//               ------x- level 2: video timer
//               -------x level 1: vertical blank
extern uint8_t irq_pending;
constexpr uint8_t irq_vblank_bit = 0x01;
constexpr uint8_t irq_timer_bit = 0x02;
constexpr uint8_t irq_reset_bit = 0x04;

extern uint64_t total_native_insns;
extern uint64_t total_interp_insns;
extern uint64_t total_native_blocks;

// The level irq_pending requests: its highest set bit (3, 2, 1 or 0 for none).
inline unsigned irq_level(uint8_t pending) {
    if (pending & irq_reset_bit) return 3;
    if (pending & irq_timer_bit) return 2;
    if (pending & irq_vblank_bit) return 1;
    return 0;
}

//  SR  x-x--xxx---xxxxx
//      T S  mask   XNZVC
constexpr unsigned cpu_sr_t_bit = 15;
constexpr unsigned cpu_sr_s_bit = 13;
constexpr unsigned cpu_sr_mask_shift = 8;   // three bits, the interrupt mask 0-7
constexpr unsigned cpu_sr_x_bit = 4;
constexpr unsigned cpu_sr_n_bit = 3;
constexpr unsigned cpu_sr_z_bit = 2;
constexpr unsigned cpu_sr_v_bit = 1;
constexpr unsigned cpu_sr_c_bit = 0;
constexpr uint16_t cpu_sr_t = 1u << cpu_sr_t_bit;
constexpr uint16_t cpu_sr_s = 1u << cpu_sr_s_bit;
constexpr uint16_t cpu_sr_mask = 7u << cpu_sr_mask_shift;

inline uint16_t cpu_sr_image(const cpu_state& s) {
    return uint16_t(s.flag_t << cpu_sr_t_bit | s.flag_s << cpu_sr_s_bit |
                    (s.int_mask & 7) << cpu_sr_mask_shift | s.flag_x << cpu_sr_x_bit |
                    s.flag_n << cpu_sr_n_bit | s.flag_z << cpu_sr_z_bit | s.flag_v << cpu_sr_v_bit |
                    s.flag_c << cpu_sr_c_bit);
}

// T, the mask and XNZVC from an SR image. S is the caller's: a change of it swaps the stacks.
inline void cpu_put_sr_flags(cpu_state& s, uint32_t sr) {
    s.flag_t = (sr >> cpu_sr_t_bit) & 1;
    s.int_mask = (sr >> cpu_sr_mask_shift) & 7;
    s.flag_x = (sr >> cpu_sr_x_bit) & 1;
    s.flag_n = (sr >> cpu_sr_n_bit) & 1;
    s.flag_z = (sr >> cpu_sr_z_bit) & 1;
    s.flag_v = (sr >> cpu_sr_v_bit) & 1;
    s.flag_c = (sr >> cpu_sr_c_bit) & 1;
}

void cpu_set_sr(uint32_t value);
void cpu_exception(uint32_t vector, uint32_t pc_to_push);
void cpu_reset();

constexpr int64_t exception_entry_cycles = 34;
