// The interpreter benchmark's guest instruction mix (bench/m68k_mix.s) run as native code:
// the routines translated ahead of time from a ROM set that holds the mix as its program,
// called by the dispatcher over the same bus as the interpreter benchmark's. Runs the mix
// translated and interpreted and prints guest instructions per second for both, and how
// many times faster the translated code is.
//
//   m68k_translated_bench [benchmark options]
//   m68k_translated_bench --passes N translated|interpreter
//                          runs N passes of the mix in one of the two and prints the guest
//                          instruction count (for bench/callgrind_translated.sh)
//   m68k_translated_bench --count-pcs N
//                          runs N passes of the mix in the interpreter, one instruction at
//                          a time, and prints how often each guest address ran, as lines
//                          "pc count" (hex address, decimal count; for
//                          bench/callgrind_by_class.sh)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "bench/m68k_mix_machine.h"
#include "core/exec.h"
#include "translated/routine.h"

extern const entry_point mix_entry_table[];
extern const uint64_t mix_entry_table_count;

namespace {

mix::pass_cost translated_pass, interpreter_pass;
double translated_rate, interpreter_rate;   // guest instructions/s of the last timed run

uint64_t guest_insns() { return cpu.native_insns + total_interp_insns; }

// One dispatcher pass: a cycle target one past the clock ends the run after one routine.
mix::pass_cost dispatch_once() {
    uint64_t insns = guest_insns();
    int64_t cycles = cpu.cycles;
    exec_run(cpu.cycles + 1);
    return {guest_insns() - insns, cpu.cycles - cycles};
}

// The mix through the dispatcher with the translated routines, stepped routine by routine
// to the end of its first pass and through two more to learn what a pass costs. Every
// instruction of the mix must run natively: an entry the translation lacks would put the
// interpreter into the figures.
bool start_translated() {
    if (!mix::map(HALVORN_M68K_MIX)) return false;
    exec_init(mix_entry_table, mix_entry_table_count, 0);
    cpu_reset();
    cpu_set_sr(mix::supervisor_sr);
    cpu.a_regs[7] = mix::stack;
    cpu.pc = mix::entry;
    cpu.cycles = 0;
    cpu.native_insns = 0;
    irq_pending = 0;
    if (!mix::measure_pass(dispatch_once, "the translated routines", &translated_pass))
        return false;
    if (total_interp_insns != 0) {
        fprintf(stderr,
                "error: %llu instructions of the mix were interpreted; entry points the "
                "translation lacks:",
                (unsigned long long)total_interp_insns);
        for (uint64_t i = 0; i < miss_count; i++) fprintf(stderr, " $%06X", miss_list[i]);
        fputc('\n', stderr);
        return false;
    }
    return true;
}

bool start_interpreter() { return mix::start_interpreter(HALVORN_M68K_MIX, &interpreter_pass); }

// Whole passes of the translated mix: the last one ends at the budget check of its closing
// branch, exactly on the target. Not inlined, so that the callgrind script can count only
// what happens in here: the dispatcher, the routines and the memory functions they call.
extern "C" [[gnu::noipa]] int64_t bench_run_translated(int passes) {
    int64_t start = cpu.cycles;
    exec_run(start + passes * translated_pass.cycles);
    return cpu.cycles - start;
}

constexpr int passes_per_iteration = 64;

// Times the loop and leaves the rate of this run in *rate for the closing line.
template <class Run>
void time_passes(benchmark::State& state, const mix::pass_cost& pass, Run run, double* rate) {
    uint32_t before = mix::passes_done();
    int64_t cycles = 0;
    auto started = std::chrono::steady_clock::now();
    for (auto _ : state) cycles += run(passes_per_iteration);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    double insns = double(uint64_t(mix::passes_done() - before) * pass.insns);
    if (seconds > 0) *rate = insns / seconds;
    state.counters["guest_insns_per_s"] = benchmark::Counter(insns, benchmark::Counter::kIsRate);
    state.counters["guest_cycles_per_s"] =
        benchmark::Counter(double(cycles), benchmark::Counter::kIsRate);
    state.counters["insns_per_pass"] = double(pass.insns);
}

void BM_TranslatedMix(benchmark::State& state) {
    if (!start_translated()) {
        state.SkipWithError("the translated mix did not start");
        return;
    }
    time_passes(state, translated_pass, bench_run_translated, &translated_rate);
}
BENCHMARK(BM_TranslatedMix)->Unit(benchmark::kMillisecond);

void BM_InterpretedMix(benchmark::State& state) {
    if (!start_interpreter()) {
        state.SkipWithError("the mix did not start in the interpreter");
        return;
    }
    time_passes(
        state, interpreter_pass,
        [](int passes) { return mix::bench_run_mix(&interpreter_pass, passes); },
        &interpreter_rate);
}
BENCHMARK(BM_InterpretedMix)->Unit(benchmark::kMillisecond);

// --passes N translated|interpreter: a fixed amount of work for a run under callgrind. The
// translated run also checks that it runs the interpreter's instructions, pass for pass, and
// leaves work RAM as the interpreter does after the same passes.
int run_fixed(const char* count, const char* which) {
    int passes = atoi(count);
    bool translated = strcmp(which, "translated") == 0;
    if (passes <= 0 || (!translated && strcmp(which, "interpreter") != 0)) {
        fprintf(stderr, "error: --passes takes a positive count and translated or interpreter\n");
        return 2;
    }
    if (!start_interpreter()) return 1;
    const mix::pass_cost pass = interpreter_pass;
    static uint8_t interpreted_ram[sizeof work_ram];
    memcpy(interpreted_ram, work_ram, sizeof work_ram);
    if (translated && !start_translated()) return 1;
    if (translated && translated_pass.insns != pass.insns) {
        fprintf(stderr, "error: a pass runs %llu instructions translated, %llu interpreted\n",
                (unsigned long long)translated_pass.insns, (unsigned long long)pass.insns);
        return 1;
    }
    if (translated && memcmp(interpreted_ram, work_ram, sizeof work_ram) != 0) {
        fprintf(stderr,
                "error: the translated passes leave other work RAM than the interpreted ones\n");
        return 1;
    }
    uint32_t before = mix::passes_done();
    uint64_t insns_before = guest_insns();
    int64_t cycles = translated ? bench_run_translated(passes) : mix::bench_run_mix(&pass, passes);
    uint64_t done = mix::passes_done() - before;
    uint64_t insns = translated ? guest_insns() - insns_before : done * pass.insns;
    printf("guest passes: %llu\nguest instructions: %llu\nguest cycles: %lld\n",
           (unsigned long long)done, (unsigned long long)insns, (long long)cycles);
    return done == uint64_t(passes) && insns == done * pass.insns ? 0 : 1;
}

// --count-pcs N: the guest addresses of N passes, counted instruction by instruction. The
// passes are the same every time, so these are the counts of any N passes, the translated
// ones included.
int count_pcs(const char* count) {
    int passes = mix::passes_argument(count, "--count-pcs");
    if (passes == 0) return 2;
    if (!start_interpreter()) return 1;
    std::map<uint32_t, uint64_t> counts;
    uint64_t insns = 0;
    for (uint32_t end = mix::passes_done() + uint32_t(passes); mix::passes_done() != end;) {
        if (insns++ >= uint64_t(passes) * interpreter_pass.insns) {
            fprintf(stderr, "error: %d passes run more than %llu instructions each\n", passes,
                    (unsigned long long)interpreter_pass.insns);
            return 1;
        }
        counts[m68k_get_reg(nullptr, M68K_REG_PC)]++;
        m68k_execute(1);
    }
    if (insns != uint64_t(passes) * interpreter_pass.insns) {
        fprintf(stderr, "error: %d passes ran %llu instructions, not %llu each\n", passes,
                (unsigned long long)insns, (unsigned long long)interpreter_pass.insns);
        return 1;
    }
    for (const auto& [pc, n] : counts) printf("%06X %llu\n", pc, (unsigned long long)n);
    return 0;
}

}   // namespace

int main(int argc, char** argv) {
    if (argc == 4 && strcmp(argv[1], "--passes") == 0) return run_fixed(argv[2], argv[3]);
    if (argc == 3 && strcmp(argv[1], "--count-pcs") == 0) return count_pcs(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (translated_rate > 0 && interpreter_rate > 0)
        printf("translated: %.1f M guest instructions/s; interpreter: %.1f M; %.2f times as fast\n",
               translated_rate / 1e6, interpreter_rate / 1e6, translated_rate / interpreter_rate);
    return 0;
}
