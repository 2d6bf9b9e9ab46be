// The guest CPU record, status-register writes, exception entry and the processor reset.
#include "core/cpu_state.h"

#include <utility>

#include "core/bus.h"
#include "core/clock.h"

cpu_state cpu;
uint8_t irq_pending;
int64_t frame_start;
uint64_t total_native_insns;
uint64_t total_interp_insns;
uint64_t total_native_blocks;

void cpu_set_sr(uint32_t value) {
    uint8_t s = (value >> cpu_sr_s_bit) & 1;
    if (s != cpu.flag_s) {
        std::swap(cpu.a_regs[7], cpu.other_sp);
        cpu.flag_s = s;
    }
    cpu_put_sr_flags(cpu, value);
}

// The 68000's group 1/2 frame: SR at the new A7, the PC's high word at A7 + 2, its low word
// at A7 + 4; written PC high, PC low, SR.
void cpu_exception(uint32_t vector, uint32_t pc_to_push) {
    uint16_t old = cpu_sr_image(cpu);
    if (!cpu.flag_s) {
        std::swap(cpu.a_regs[7], cpu.other_sp);
        cpu.flag_s = 1;
    }
    cpu.flag_t = 0;
    uint32_t sp = cpu.a_regs[7];
    cpu.a_regs[7] = sp - 4;
    mem_write16(sp - 4, uint16_t(pc_to_push >> 16));
    mem_write16(sp - 2, uint16_t(pc_to_push));
    cpu.a_regs[7] -= 2;
    mem_write16(sp - 6, old);
    cpu.pc = uint32_t(mem_read16(vector * 4)) << 16 | mem_read16(vector * 4 + 2);
    cpu.cycles += exception_entry_cycles;
}

void cpu_reset() {
    for (auto& d : cpu.d_regs) d = 0;
    for (auto& a : cpu.a_regs) a = 0;
    cpu.other_sp = 0;
    cpu.pc = 0;
    cpu.flag_x = cpu.flag_n = cpu.flag_z = cpu.flag_v = cpu.flag_c = 0;
    cpu.flag_t = 0;
    cpu.stopped = 0;
    cpu.flag_s = 1;
    cpu.int_mask = 7;
    cpu.a_regs[7] = mem_read32(0);
    cpu.pc = mem_read32(4);
}
