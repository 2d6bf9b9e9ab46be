// The dispatcher's cost per pass: two routines that jump to each other, so every pass is
// one interrupt test, one slot lookup and one call; the fallback's bookkeeping per stretch;
// the status port read.
#include <benchmark/benchmark.h>

#include "core/bus.h"
#include "core/cpu_state.h"
#include "core/exec.h"
#include "machine/io_ports.h"

namespace {

void ping() {
    if (cpu.pc != 0x1000) fatal_wrong_entry(cpu.pc);
    cpu.cycles += 12;
    cpu.native_insns += 1;
    cpu.pc = 0x2000;
}
void pong() {
    if (cpu.pc != 0x2000) fatal_wrong_entry(cpu.pc);
    cpu.cycles += 12;
    cpu.native_insns += 1;
    cpu.pc = 0x1000;
}
const entry_point rows[] = {{0x1000, 0, ping}, {0x2000, 0, pong}};

void BM_DispatchPass(benchmark::State& state) {
    exec_init(rows, 2, 0);
    cpu.pc = 0x1000;
    cpu.int_mask = 7;
    irq_pending = 0;
    const int64_t passes = 10000;
    for (auto _ : state) exec_run(cpu.cycles + passes * 12);
    state.SetItemsProcessed(state.iterations() * passes);
}
BENCHMARK(BM_DispatchPass);

void BM_RecordMiss(benchmark::State& state) {
    exec_init(nullptr, 0, 0);
    uint32_t i = 0;   // a working set of 1,024 entry PCs, as a game's idle loops give
    for (auto _ : state) {
        uint32_t pc = ((i++ & 1023) * 0x1236) & 0xFFFFE;
        exec_record_miss(pc);
        exec_profile_update(pc, 3);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordMiss);

void BM_StatusPortRead(benchmark::State& state) {
    machine_config c{};
    bus_init(&c);
    io_init(1);
    for (auto _ : state) {
        cpu.cycles += 16;
        benchmark::DoNotOptimize(io_read8(0x320001));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StatusPortRead);

}   // namespace

BENCHMARK_MAIN();
