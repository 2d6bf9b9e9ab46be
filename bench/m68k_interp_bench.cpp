// The 68000 interpreter on a guest instruction mix shaped like arcade game code
// (bench/m68k_mix.s), run through the real memory functions over program ROM and work RAM
// pages of the real bus. Prints guest instructions and guest cycles per second.
//
//   m68k_interp_bench [benchmark options]
//   m68k_interp_bench --passes N     runs N passes of the mix once and prints the guest
//                                    instruction count (for bench/callgrind_m68k.sh)
//   m68k_interp_bench --mix          prints what one pass runs, by mnemonic
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/bus.h"
#include "core/cpu_state.h"
#include "platform/m68k/m68k.h"

namespace {

constexpr uint32_t mix_entry = 0x000000;         // mix_start
constexpr uint32_t mix_stack = 0x10F000;
constexpr uint32_t mix_passes_address = 0x100000; // long: passes completed
constexpr uint32_t supervisor_sr = 0x2700;
constexpr uint64_t program_image_size = 0x100000;

struct mix_profile {
    uint64_t insns_per_pass = 0;
    int cycles_per_pass = 0;
};

std::vector<uint8_t> program_image;
mix_profile profile;

uint32_t passes_done() { return mem_read32(mix_passes_address); }

bool load_mix() {
    FILE* f = fopen(HALVORN_M68K_MIX, "rb");
    if (!f) {
        fprintf(stderr, "error: cannot open %s\n", HALVORN_M68K_MIX);
        return false;
    }
    program_image.assign(program_image_size, 0xFF);
    size_t n = fread(program_image.data(), 1, program_image.size(), f);
    fclose(f);
    if (n == 0) {
        fprintf(stderr, "error: %s is empty\n", HALVORN_M68K_MIX);
        return false;
    }
    return true;
}

// Maps the mix as program ROM (page 0 showing the program, not the system vectors), starts
// the interpreter at the mix's entry and runs it to the end of its first pass. Then it steps
// through whole passes, one instruction per call, to learn what a pass costs; every pass
// starts from the same data, so every pass costs the same.
bool start_mix() {
    if (!load_mix()) return false;
    machine_config config{};
    config.program_rom = program_image.data();
    config.program_rom_size = program_image.size();
    bus_init(&config);
    bus_select_vectors(0);
    memset(work_ram, 0, sizeof work_ram);

    m68k_init();
    m68k_set_cpu_type(M68K_CPU_TYPE_68000);
    m68k_set_reg(M68K_REG_SR, supervisor_sr);
    m68k_set_reg(M68K_REG_A7, mix_stack);
    m68k_set_reg(M68K_REG_PC, mix_entry);
    m68k_set_irq(0);

    constexpr uint64_t step_limit = 1000000;
    uint64_t steps = 0;
    while (passes_done() == 0 && steps++ < step_limit) m68k_execute(1);
    // Two passes stepped: they must cost the same, or instruction counts derived from
    // cycles would be wrong.
    mix_profile measured[2];
    for (auto& m : measured) {
        uint32_t first = passes_done();
        while (passes_done() == first && steps++ < step_limit) {
            m.cycles_per_pass += m68k_execute(1);
            m.insns_per_pass++;
        }
    }
    if (steps >= step_limit) {
        fprintf(stderr, "error: the mix does not complete its passes in the interpreter\n");
        return false;
    }
    if (measured[0].insns_per_pass != measured[1].insns_per_pass ||
        measured[0].cycles_per_pass != measured[1].cycles_per_pass) {
        fprintf(stderr, "error: two passes of the mix differ (%llu/%d and %llu/%d)\n",
                (unsigned long long)measured[0].insns_per_pass, measured[0].cycles_per_pass,
                (unsigned long long)measured[1].insns_per_pass, measured[1].cycles_per_pass);
        return false;
    }
    profile = measured[0];
    return true;
}

// Runs whole passes: the budget ends exactly where a pass ends. Not inlined, so that the
// callgrind script can count only what happens in here.
extern "C" __attribute__((noinline)) int64_t bench_run_mix(int passes) {
    int64_t cycles = 0;
    for (int i = 0; i < passes; i++) cycles += m68k_execute(profile.cycles_per_pass);
    return cycles;
}

void BM_InterpreterMix(benchmark::State& state) {
    if (!start_mix()) {
        state.SkipWithError("the mix did not start");
        return;
    }
    constexpr int passes_per_iteration = 64;
    uint32_t passes_before = passes_done();
    int64_t cycles = 0;
    for (auto _ : state) cycles += bench_run_mix(passes_per_iteration);
    uint64_t passes = passes_done() - passes_before;
    state.counters["guest_insns_per_s"] =
        benchmark::Counter(double(passes * profile.insns_per_pass), benchmark::Counter::kIsRate);
    state.counters["guest_cycles_per_s"] =
        benchmark::Counter(double(cycles), benchmark::Counter::kIsRate);
    state.counters["insns_per_pass"] = double(profile.insns_per_pass);
    state.counters["cycles_per_pass"] = profile.cycles_per_pass;
}
BENCHMARK(BM_InterpreterMix)->Unit(benchmark::kMillisecond);

// --passes N: a fixed amount of work for a run under callgrind.
int run_fixed(const char* count) {
    int passes = atoi(count);
    if (passes <= 0) {
        fprintf(stderr, "error: --passes takes a positive count\n");
        return 2;
    }
    if (!start_mix()) return 1;
    uint32_t before = passes_done();
    int64_t cycles = bench_run_mix(passes);
    uint64_t done = passes_done() - before;
    printf("guest passes: %llu\nguest instructions: %llu\nguest cycles: %lld\n",
           (unsigned long long)done, (unsigned long long)(done * profile.insns_per_pass),
           (long long)cycles);
    return done == uint64_t(passes) ? 0 : 1;
}

// --mix: one pass stepped instruction by instruction, counted by mnemonic.
int print_mix() {
    if (!start_mix()) return 1;
    std::map<std::string, uint64_t> counts;
    for (uint64_t i = 0; i < profile.insns_per_pass; i++) {
        char text[128];
        m68k_disassemble(text, m68k_get_reg(nullptr, M68K_REG_PC), M68K_CPU_TYPE_68000);
        std::string line = text;
        counts[line.substr(0, line.find(' '))]++;
        m68k_execute(1);
    }
    std::vector<std::pair<uint64_t, std::string>> rows;
    for (auto& [name, n] : counts) rows.push_back({n, name});
    std::sort(rows.rbegin(), rows.rend());
    printf("%llu instructions, %d cycles per pass\n",
           (unsigned long long)profile.insns_per_pass, profile.cycles_per_pass);
    for (auto& [n, name] : rows)
        printf("%-10s %6llu  %5.1f%%\n", name.c_str(), (unsigned long long)n,
               100.0 * double(n) / double(profile.insns_per_pass));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "--passes") == 0) return run_fixed(argv[2]);
    if (argc == 2 && strcmp(argv[1], "--mix") == 0) return print_mix();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
