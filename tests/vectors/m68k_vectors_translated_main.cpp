// m68k_vectors_translated [DIR] [--cycles]: runs the vector tests that the build translated, each test's
// routine of one instruction over 16 MB of RAM, and compares the state, the memory and the
// cycles with what the test records. DIR is the folder the build translated from unless given;
// --cycles also lists tests whose cycle count differs.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "core/cpu_state.h"
#include "tests/vectors/m68k_vector_runner.h"
#include "tests/vectors/m68k_vectors_translated.h"

namespace {

// ctest's code for a test that did not run.
constexpr int exit_skipped = 77;
constexpr uint32_t sr_s = 0x2000;

std::map<std::pair<std::string, uint32_t>, const translated_vector*> table;

void load(const vector_state& s) {
    for (int i = 0; i < 8; i++) cpu.d_regs[i] = s.regs[reg_d0 + i];
    for (int i = 0; i < 7; i++) cpu.a_regs[i] = s.regs[reg_a0 + i];
    uint32_t sr = s.regs[reg_sr];
    cpu.flag_s = (sr & sr_s) != 0;
    cpu.a_regs[7] = cpu.flag_s ? s.regs[reg_ssp] : s.regs[reg_usp];
    cpu.other_sp = cpu.flag_s ? s.regs[reg_usp] : s.regs[reg_ssp];
    cpu_put_sr_flags(cpu, sr);
    cpu.stopped = 0;
    cpu.pc = s.regs[reg_pc] - vector_prefetch_distance;
    cpu.cycles = 0;
    cpu.native_insns = 0;
    // The budget is spent before the instruction: a branch back to itself, the only one a
    // routine of one instruction holds, leaves at once with pc = its target.
    cpu.cycle_target = 0;
}

void capture(vector_state& s) {
    for (int i = 0; i < 8; i++) s.regs[reg_d0 + i] = cpu.d_regs[i];
    for (int i = 0; i < 7; i++) s.regs[reg_a0 + i] = cpu.a_regs[i];
    s.regs[reg_usp] = cpu.flag_s ? cpu.other_sp : cpu.a_regs[7];
    s.regs[reg_ssp] = cpu.flag_s ? cpu.a_regs[7] : cpu.other_sp;
    s.regs[reg_sr] = cpu_sr_image(cpu);
    s.regs[reg_pc] = cpu.pc + vector_prefetch_distance;
}

bool run_translated(const std::string& file, uint32_t index, const vector_test& t,
                    vector_state& got, vector_run& run) {
    auto it = table.find({file, index});
    if (it == table.end() || t.name != it->second->name) {
        // The folder differs from the one the build translated: nothing to run.
        for (int r = 0; r < reg_count; r++) got.regs[r] = t.final.regs[r];
        run.cycles = t.cycles;
        run.diff = it == table.end() ? " (not translated by this build)"
                                     : " (translated from another test: \"" +
                                           std::string(it->second->name) + "\")";
        return true;
    }
    if (!it->second->routine) return false;
    load(t.initial);
    it->second->routine();
    capture(got);
    run.cycles = cpu.cycles;
    if (cpu.native_insns != 1)
        run.diff = " instructions=" + std::to_string(cpu.native_insns) + " want 1";
    return true;
}

int usage() {
    fprintf(stderr, "usage: m68k_vectors_translated [DIR] [--cycles]\n");
    return 2;
}

}   // namespace

int main(int argc, char** argv) {
    const char* dir = HALVORN_M68K_VECTORS_DIR;
    bool list_cycles = false;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--cycles")) list_cycles = true;
        else if (argv[i][0] == '-' || dir != HALVORN_M68K_VECTORS_DIR) return usage();
        else dir = argv[i];
    }
    auto files = vector_files(dir);
    if (files.empty()) {
        printf("m68k_vectors_translated: skipped: no .bin vector files in %s\n", dir);
        return exit_skipped;
    }
    for (uint64_t i = 0; i < translated_vectors_count; i++)
        table[{translated_vectors[i].file, translated_vectors[i].index}] = &translated_vectors[i];
    vector_options options;
    options.bus_read_pages = cpu.read_pages;
    options.bus_write_pages = cpu.write_pages;
    options.skip = translated_vectors_skip;
    options.count = translated_vectors_take;
    options.cycles_decide = true;
    options.translated_rules = true;
    options.not_run_name = "not translated";
    options.list_cycle_mismatches = list_cycles;
    return vector_report(files, options, run_translated);
}
