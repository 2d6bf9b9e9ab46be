// The compiled-code ROM set: the C corpus compiled for the 68000 runs on the machine,
// interpreted, translated and translated under verification, and every result it leaves in
// work RAM is the one the same C compiled for the host gives.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/bus.h"
#include "core/cpu_state.h"
#include "core/exec.h"
#include "core/verify.h"
#include "machine/frame_loop.h"
#include "host/options.h"
#include "host/runtime.h"
#include "tests/compiled/corpus.h"
#include "tests/host_test_support.h"

// The corpus's translated routines (compiled_routines).
extern const entry_point compiled_entry_table[];
extern const uint64_t compiled_entry_table_count;

namespace {

constexpr uint32_t work_ram_base = 0x100000;
// The system program's screen takes about 98 frames and the corpus about 210 more; the bound
// only stops a run that never finishes.
constexpr int frame_limit = 2000;

uint32_t guest_long(uint32_t address) {
    const uint8_t* p = work_ram + (address - work_ram_base);   // guest order: big-endian
    return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

struct corpus_run {
    uint32_t marker = 0, count = 0, vblanks = 0;
    int frames = 0;
    std::vector<uint32_t> results;
};

// The ROM set is loaded and the machine started once per process, as the runtime does; each
// run then sets up the dispatcher and resets the machine with work RAM cleared.
void start_machine(const entry_point* table, uint64_t count, int interp_only) {
    static runtime_options options;
    static loaded_roms roms;
    static bool started = false;
    if (!started) {
        static std::string dir = HALVORN_COMPILED_ROM_DIR;
        const char* argv[] = {"halvorn", "--rom-path", dir.c_str(), "--headless", nullptr};
        ASSERT_EQ(parse_options(4, const_cast<char**>(argv), &options), 0);
        testing::internal::CaptureStderr();
        int loaded = runtime_load_roms(options, &swc12_descriptor, &roms);
        int running =
            loaded == 0 ? runtime_start_machine(options, &swc12_descriptor, &roms, nullptr, 0) : -1;
        std::string log = testing::internal::GetCapturedStderr();
        ASSERT_EQ(loaded, 0) << log;
        ASSERT_EQ(running, 0) << log;
        started = true;
    }
    exec_init(table, count, interp_only);
    memset(work_ram, 0, sizeof work_ram);
    cpu.cycles = 0;
    frame_start = 0;
    watchdog_last_reset = -1;
    machine_reset();
}

// Frames until the marker is set, then the results block.
corpus_run run_corpus() {
    corpus_run r;
    input_state in = {};
    uint32_t marker_at = CORPUS_RESULTS_ADDRESS + CORPUS_MARKER_OFFSET;
    while (r.frames < frame_limit && guest_long(marker_at) == 0) {
        run_frame(&in);
        r.frames++;
    }
    r.marker = guest_long(marker_at);
    r.count = guest_long(CORPUS_RESULTS_ADDRESS + CORPUS_COUNT_OFFSET);
    r.vblanks = guest_long(CORPUS_RESULTS_ADDRESS + CORPUS_VBLANKS_OFFSET);
    for (uint32_t i = 0; i < r.count && i < uint32_t(corpus_program_count); i++)
        r.results.push_back(
            guest_long(CORPUS_RESULTS_ADDRESS + CORPUS_FIRST_RESULT_OFFSET + 4 * i));
    return r;
}

// The marker, the count and every result against the host's.
void expect_host_results(const corpus_run& r) {
    ASSERT_NE(r.marker, CORPUS_FAULT) << "the guest took an unexpected exception";
    ASSERT_EQ(r.marker, CORPUS_DONE) << "not done after " << r.frames << " frames";
    ASSERT_EQ(r.count, uint32_t(corpus_program_count));
    ASSERT_EQ(r.results.size(), size_t(corpus_program_count));
    for (int i = 0; i < corpus_program_count; i++)
        EXPECT_EQ(r.results[i], corpus_programs[i].run())
            << corpus_programs[i].name << ": guest " << std::hex << r.results[i];
    EXPECT_EQ(watchdog_last_reset, -1) << "the corpus kicks the watchdog";
}

TEST(CompiledRomSet, InterpretedResultsMatchTheHost) {
    ASSERT_NO_FATAL_FAILURE(start_machine(nullptr, 0, 1));
    corpus_run r = run_corpus();
    expect_host_results(r);
    // The programs ran with interrupts on: the vertical blanks came in between.
    EXPECT_GT(r.vblanks, 0u);
    printf("[corpus] done after %d frames, %u of them running the programs\n", r.frames, r.vblanks);
}

// The percentage of guest instructions run by translated code in the last run.
double native_share() {
    uint64_t all = total_native_insns + total_interp_insns;
    return all ? 100.0 * double(total_native_insns) / double(all) : 0.0;
}

TEST(CompiledRomSet, TranslatedResultsMatchTheInterpreterAndTheHost) {
    ASSERT_GT(compiled_entry_table_count, 0u);
    ASSERT_NO_FATAL_FAILURE(start_machine(nullptr, 0, 1));
    corpus_run interpreted = run_corpus();
    ASSERT_NO_FATAL_FAILURE(start_machine(compiled_entry_table, compiled_entry_table_count, 0));
    corpus_run translated = run_corpus();
    expect_host_results(translated);
    EXPECT_EQ(translated.results, interpreted.results);
    // The entry list names every function and switch case: next to nothing is left to the
    // interpreter.
    EXPECT_GT(native_share(), 99.0);
    printf("[corpus] translated: %llu entry points, done after %d frames, %llu native blocks, "
           "%llu native and %llu interpreted instructions (%.2f%% native)\n",
           (unsigned long long)compiled_entry_table_count, translated.frames,
           (unsigned long long)total_native_blocks, (unsigned long long)total_native_insns,
           (unsigned long long)total_interp_insns, native_share());
}

// Every translated routine re-run in the interpreter and compared: none may differ.
TEST(CompiledRomSet, VerifiedTranslatedRunHasNoMismatches) {
    ASSERT_NO_FATAL_FAILURE(start_machine(compiled_entry_table, compiled_entry_table_count, 0));
    verify_blocks_checked = verify_mismatches = 0;
    exec_set_verify(1);
    testing::internal::CaptureStderr();   // the first mismatches' reports
    corpus_run r = run_corpus();
    std::string report = testing::internal::GetCapturedStderr();
    exec_set_verify(0);
    printf("[corpus] verified: %llu blocks checked, %llu mismatches\n",
           (unsigned long long)verify_blocks_checked, (unsigned long long)verify_mismatches);
    EXPECT_GT(verify_blocks_checked, 0u);
    EXPECT_EQ(verify_mismatches, 0u) << report;
    expect_host_results(r);
}

// The host side gives the published check values, so the corpus computes what it names, and
// every program gives the same result each time, as the guest's one run after a reset does.
TEST(CompiledRomSet, HostCorpusGivesTheKnownCheckValuesAndRepeats) {
    for (int i = 0; i < corpus_program_count; i++)
        EXPECT_EQ(corpus_programs[i].run(), corpus_programs[i].run()) << corpus_programs[i].name;

    const uint8_t* digits = reinterpret_cast<const uint8_t*>("123456789");
    EXPECT_EQ(crc32_bytes(digits, 9), 0xCBF43926u);
    EXPECT_EQ(crc16_bytes(digits, 9), 0x29B1u);
    EXPECT_EQ(adler32_bytes(reinterpret_cast<const uint8_t*>("Wikipedia"), 9), 0x11E60398u);

    struct {
        const char* expect;
        int length;
        int size;
    } cases[] = {
        {"  -42|7|-0042|ff|FF|17|x|ab   |%", 32, 64},
        {"  -42|7|", 32, 9},   // cut to the buffer, the full length still returned
    };
    for (const auto& c : cases) {
        char out[64];
        int n = format_text(out, c.size, "%5d|%-1u|%05d|%x|%X|%o|%c|%-5.2s|%%", -42, 7u, -42, 255u,
                            255u, 15u, 'x', "abc");
        EXPECT_EQ(n, c.length);
        EXPECT_STREQ(out, c.expect);
    }
}

// The real program starts the set: interpreter only, headless, a fixed number of frames.
// Interpreter-only runs count nothing, so the statistics line is all zeros. (The program's
// own routines are made from the project's ROM set, so it would run this one interpreted
// anyway.)
TEST(CompiledRomSet, TheProgramRunsTheSetInterpreted) {
    program_run p = run_program({HALVORN_BINARY, "--rom-path", HALVORN_COMPILED_ROM_DIR, "--interp",
                                 "--headless", "--frames", "120"});
    EXPECT_TRUE(p.exited(0)) << p.output;
    for (const char* line : {"[halvorn] swc12: 0 recompiled entry points, interpreter only\n",
                             "[exec] native blocks 0, native instructions 0, interpreted "
                             "instructions 0 (0.00% native), 0 uncovered entry points\n"})
        EXPECT_NE(p.output.find(line), std::string::npos) << p.output;
}

}   // namespace
