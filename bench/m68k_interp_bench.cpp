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

#include "bench/m68k_mix_machine.h"

namespace {

mix::pass_cost profile;

bool start_mix() { return mix::start_interpreter(HALVORN_M68K_MIX, &profile); }

void BM_InterpreterMix(benchmark::State& state) {
    if (!start_mix()) {
        state.SkipWithError("the mix did not start");
        return;
    }
    constexpr int passes_per_iteration = 64;
    uint32_t passes_before = mix::passes_done();
    int64_t cycles = 0;
    for (auto _ : state) cycles += mix::bench_run_mix(&profile, passes_per_iteration);
    uint64_t passes = mix::passes_done() - passes_before;
    state.counters["guest_insns_per_s"] =
        benchmark::Counter(double(passes * profile.insns), benchmark::Counter::kIsRate);
    state.counters["guest_cycles_per_s"] =
        benchmark::Counter(double(cycles), benchmark::Counter::kIsRate);
    state.counters["insns_per_pass"] = double(profile.insns);
    state.counters["cycles_per_pass"] = double(profile.cycles);
}
BENCHMARK(BM_InterpreterMix)->Unit(benchmark::kMillisecond);

// --passes N: a fixed amount of work for a run under callgrind.
int run_fixed(const char* count) {
    int passes = mix::passes_argument(count, "--passes");
    if (passes == 0) return 2;
    if (!start_mix()) return 1;
    uint32_t before = mix::passes_done();
    int64_t cycles = mix::bench_run_mix(&profile, passes);
    uint64_t done = mix::passes_done() - before;
    printf("guest passes: %llu\nguest instructions: %llu\nguest cycles: %lld\n",
           (unsigned long long)done, (unsigned long long)(done * profile.insns), (long long)cycles);
    return done == uint64_t(passes) ? 0 : 1;
}

// --mix: one pass stepped instruction by instruction, counted by mnemonic.
int print_mix() {
    if (!start_mix()) return 1;
    std::map<std::string, uint64_t> counts;
    for (uint64_t i = 0; i < profile.insns; i++) {
        char text[128];
        m68k_disassemble(text, m68k_get_reg(nullptr, M68K_REG_PC), M68K_CPU_TYPE_68000);
        std::string line = text;
        counts[line.substr(0, line.find(' '))]++;
        m68k_execute(1);
    }
    std::vector<std::pair<uint64_t, std::string>> rows;
    for (auto& [name, n] : counts) rows.push_back({n, name});
    std::sort(rows.rbegin(), rows.rend());
    printf("%llu instructions, %lld cycles per pass\n", (unsigned long long)profile.insns,
           (long long)profile.cycles);
    for (auto& [n, name] : rows)
        printf("%-10s %6llu  %5.1f%%\n", name.c_str(), (unsigned long long)n,
               100.0 * double(n) / double(profile.insns));
    return 0;
}

}   // namespace

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "--passes") == 0) return run_fixed(argv[2]);
    if (argc == 2 && strcmp(argv[1], "--mix") == 0) return print_mix();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
