// Placeholder until the dispatcher lands: time passes, no guest code runs.
#include <cstdio>
#include <cstdlib>

#include "core/cpu_state.h"
#include "core/exec.h"

void exec_init(const entry_point*, uint64_t, int) {}
recompiled_routine* exec_lookup(uint32_t) { return nullptr; }
// Time jumps straight to the target; a counter already past it is kept, so cycles never run
// backwards.
void exec_run(int64_t target) {
    cpu.cycle_target = target;
    if (cpu.cycles < target) cpu.cycles = target;
}
void exec_lower_target(int64_t target) {
    if (target < cpu.cycle_target) cpu.cycle_target = target;
}
void exec_irq_changed() {}
void exec_set_verify(int) {}
// Declared [[noreturn]] in the header, so it has to end in abort() and not return.
void fatal_wrong_entry(uint32_t pc) {
    fprintf(stderr, "fatal: recompiled routine entered at $%06X, which it does not contain\n", pc);
    abort();
}
void exec_record_miss(uint32_t) {}
void exec_report() {}
int dump_misses(const char*) { return 0; }
int compare_u32(const void* a, const void* b) {
    // Compared rather than subtracted, because an unsigned difference wraps: 0 - 0xFFFFFFFF gives
    // 1, which would sort 0 last.
    uint32_t x = *static_cast<const uint32_t*>(a), y = *static_cast<const uint32_t*>(b);
    return x < y ? -1 : x > y ? 1 : 0;
}
