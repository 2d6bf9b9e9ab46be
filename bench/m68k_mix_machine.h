// The machine the 68000 benchmarks run their guest instruction mix on (bench/m68k_mix.s):
// the mix as program ROM, page 0 showing the program rather than the system vectors, work
// RAM cleared, the real memory functions of the bus. The interpreter runs it from here
// directly; the translated routines run it through the dispatcher over the same bus.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/bus.h"
#include "core/cpu_state.h"
#include "machine/memory_map.h"
#include "platform/m68k/m68k.h"

namespace mix {

constexpr uint32_t entry = 0x000000;   // mix_start
constexpr uint32_t stack = 0x10F000;
constexpr uint32_t passes_address = 0x100000;   // long: passes completed
constexpr uint32_t supervisor_sr = 0x2700;
constexpr uint64_t program_image_size = 0x100000;
constexpr uint8_t erased = 0xFF;
constexpr uint64_t step_limit = 1000000;

// What one pass of the mix costs; every pass starts from the same data, so every pass costs
// the same.
struct pass_cost {
    uint64_t insns = 0;
    int64_t cycles = 0;
};

inline std::vector<uint8_t> program_image;

inline uint32_t passes_done() { return mem_read32(passes_address); }

// The count of passes given to a command-line option; 0, with the error printed, when it is
// not a positive count.
inline int passes_argument(const char* text, const char* option) {
    int passes = atoi(text);
    if (passes > 0) return passes;
    fprintf(stderr, "error: %s takes a positive count of passes\n", option);
    return 0;
}

inline bool load(const char* path) {
    FILE* f = fopen(path, "rb");
    if (!f) {
        fprintf(stderr, "error: cannot open %s\n", path);
        return false;
    }
    program_image.assign(program_image_size, erased);
    size_t n = fread(program_image.data(), 1, program_image.size(), f);
    fclose(f);
    if (n == 0) {
        fprintf(stderr, "error: %s is empty\n", path);
        return false;
    }
    return true;
}

// The bus with the mix as program ROM and work RAM cleared.
inline bool map(const char* path) {
    if (!load(path)) return false;
    machine_config config{};
    config.program_rom = program_image.data();
    config.program_rom_size = program_image.size();
    bus_init(&config);
    machine_map_devices();
    bus_select_vectors(0);
    memset(work_ram, 0, sizeof work_ram);
    return true;
}

// Two passes measured by `step`, which runs one unit of work and returns its cycle and
// instruction cost, must cost the same, or counts derived from cycles would be wrong.
template <class Step> bool measure_pass(Step step, const char* who, pass_cost* cost) {
    uint64_t steps = 0;
    while (passes_done() == 0 && steps++ < step_limit) step();
    pass_cost measured[2];
    for (auto& m : measured) {
        uint32_t first = passes_done();
        while (passes_done() == first && steps++ < step_limit) {
            pass_cost one = step();
            m.cycles += one.cycles;
            m.insns += one.insns;
        }
    }
    if (steps >= step_limit) {
        fprintf(stderr, "error: the mix does not complete its passes in %s\n", who);
        return false;
    }
    if (measured[0].insns != measured[1].insns || measured[0].cycles != measured[1].cycles) {
        fprintf(stderr, "error: two passes of the mix differ in %s (%llu/%lld and %llu/%lld)\n",
                who, (unsigned long long)measured[0].insns, (long long)measured[0].cycles,
                (unsigned long long)measured[1].insns, (long long)measured[1].cycles);
        return false;
    }
    *cost = measured[0];
    return true;
}

// The interpreter at the mix's entry, run to the end of its first pass and then stepped
// through two whole passes, one instruction per step, to learn what a pass costs.
inline bool start_interpreter(const char* path, pass_cost* cost) {
    if (!map(path)) return false;
    m68k_init();
    m68k_set_cpu_type(M68K_CPU_TYPE_68000);
    m68k_set_reg(M68K_REG_SR, supervisor_sr);
    m68k_set_reg(M68K_REG_A7, stack);
    m68k_set_reg(M68K_REG_PC, entry);
    m68k_set_irq(0);
    return measure_pass([] { return pass_cost{1, m68k_execute(1)}; }, "the interpreter", cost);
}

// Whole passes in the interpreter: the budget ends exactly where a pass ends. Not inlined nor
// cloned, so that the callgrind scripts can count only what happens in here.
extern "C" [[gnu::noipa]] inline int64_t bench_run_mix(const pass_cost* cost, int passes) {
    int64_t cycles = 0;
    for (int i = 0; i < passes; i++) cycles += m68k_execute(int(cost->cycles));
    return cycles;
}

}   // namespace mix
