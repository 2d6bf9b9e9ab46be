// A small machine for interpreter tests: three pages of RAM (page 0 with the vectors and
// the code, pages $10 and $11), everything else unmapped; cpu_state and irq_pending are
// restored when it goes.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "core/bus.h"
#include "core/cpu_state.h"
#include "core/interp_bridge.h"
#include "platform/m68k/m68k.h"

namespace interp_test {

constexpr uint32_t code = 0x000400;
constexpr uint32_t handler_level_1 = 0x000600;
constexpr uint32_t user_stack = 0x10F000;
constexpr uint32_t supervisor_stack = 0x11F000;

struct interp_machine {
    uint8_t page0[0x10000] = {}, page10[0x10000] = {}, page11[0x10000] = {};
    cpu_state saved_cpu;
    uint8_t saved_irq;

    interp_machine() {
        memcpy(&saved_cpu, &cpu, sizeof cpu);
        saved_irq = irq_pending;
        memset(&cpu, 0, sizeof cpu);
        irq_pending = 0;
        cpu.read_pages[0x00] = cpu.write_pages[0x00] = page0;
        cpu.read_pages[0x10] = cpu.write_pages[0x10] = page10;
        cpu.read_pages[0x11] = cpu.write_pages[0x11] = page11;
        m68k_init();
        m68k_set_cpu_type(M68K_CPU_TYPE_68000);
        long_at(25 * 4, handler_level_1);              // autovector of level 1
        words_at(handler_level_1, {0x4E71, 0x4E71});   // NOP, NOP
    }
    ~interp_machine() {
        memcpy(&cpu, &saved_cpu, sizeof cpu);
        irq_pending = saved_irq;
    }
    void words_at(uint32_t a, std::initializer_list<uint16_t> words) {
        for (uint16_t w : words) {
            mem_write16(a, w);
            a += 2;
        }
    }
    void long_at(uint32_t a, uint32_t v) { words_at(a, {uint16_t(v >> 16), uint16_t(v)}); }
    // Run n instructions in the interpreter, bracketed as the dispatcher does.
    int step(int n = 1) {
        interp_sync_to();
        int used = 0;
        for (int i = 0; i < n && !interp_is_stopped(); i++) used += m68k_execute(1);
        interp_sync_from();
        return used;
    }
};

}   // namespace interp_test
