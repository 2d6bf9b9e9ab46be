// ROM sets of random 68000 code (make_random_romset.py, one per seed): the code covers every
// instruction class and addressing mode, and the machine runs it from the system program to
// the game's idle loop, with the same work RAM at the end on every run: interpreted, and
// with the seed's translated routines, verified against the interpreter and not.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/bus.h"
#include "core/cpu_state.h"
#include "machine/io_ports.h"
#include "machine/frame_loop.h"
#include "host/options.h"
#include "host/rom_loader.h"
#include "host/runtime.h"
#include "platform/m68k/decoder.h"
#include "platform/os/os.h"
#include "video/video.h"
#ifdef HALVORN_RANDOM_TRANSLATED
#include "core/verify.h"
#include "random_translations.h"
#endif

namespace {

// The marker block the generated program keeps in work RAM (make_random_romset.py).
constexpr uint32_t marker_idle = 0xC000, marker_passes = 0xC004, marker_fault = 0xC008;
constexpr uint32_t marker_zero_divides = 0xC010, marker_chk = 0xC014, marker_trapv = 0xC018;
constexpr uint32_t marker_traps = 0xC01C, marker_fault_pc = 0xC020, marker_vblanks = 0xC040;
constexpr uint32_t idle_value = 0x1D1E1D1E;
constexpr uint32_t untouched_from = 0xC080, untouched_to = 0xE000;   // up to the stack's area
// The data area and the marker block up to the vertical-blank count: what a run leaves the
// same wherever the interrupts come in (the stack below A7 and the count itself do not).
constexpr uint32_t compared_ram_size = marker_vblanks;
constexpr uint32_t code_bounds_at = 0x180;   // code_start, code_end in the program header
constexpr int max_frames = 1200;             // the system's screen takes about 95

const int seeds[] = {HALVORN_RANDOM_SEEDS};

// The calendar the system program reads at boot: the same on every run.
int fixed_clock(os_time* out) {
    *out = {2001, 2, 3, 6, 4, 5, 6};
    return 0;
}

std::string seed_dir(int seed) {
    return std::string(HALVORN_RANDOM_ROMS_DIR) + "/seed_" + std::to_string(seed);
}

uint32_t ram_long(uint32_t offset) {
    const uint8_t* p = work_ram + offset;
    return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

uint32_t image_long(const uint8_t* image, uint32_t a) {
    return uint32_t(image[a]) << 24 | image[a + 1] << 16 | image[a + 2] << 8 | image[a + 3];
}

// FNV-1a over the compared part of work RAM.
uint64_t game_ram_checksum() {
    uint64_t h = 14695981039346656037ull;
    for (uint32_t i = 0; i < compared_ram_size; i++) h = (h ^ work_ram[i]) * 1099511628211ull;
    return h;
}

struct run_result {
    int frames_to_idle = -1;   // or to a fault
    bool watchdog_reset = false;
    uint64_t checksum = 0;
    std::string log;   // what the run printed: start-up, verification reports
    uint64_t native_insns = 0, interpreted_insns = 0;
};

void free_roms(loaded_roms* r) {
    for (uint8_t* p : {r->program, r->system, r->system_fix, r->system_sound, r->line_table,
                       r->sprites, r->fix, r->sound})
        free(p);
    for (int i = 0; i < r->sample_count; i++) free(r->samples[i]);
    *r = {};
}

// The seed's ROM set from power-on until its idle marker shows, then one frame more.
run_result run_seed(int seed, const entry_point* table, uint64_t count, bool verify) {
    run_result out;
    std::string dir = seed_dir(seed);
    std::vector<const char*> argv = {"halvorn", "--rom-path", dir.c_str(), "--headless"};
    if (!count) argv.push_back("--interp");
    if (verify) argv.push_back("--verify");
    runtime_options o;
    argv.push_back(nullptr);
    EXPECT_EQ(parse_options(int(argv.size()) - 1, const_cast<char**>(argv.data()), &o), 0);
    loaded_roms roms = {};
    testing::internal::CaptureStderr();
    int loaded = runtime_load_roms(o, &swc12_descriptor, &roms);
    int started =
        loaded == 0 ? runtime_start_machine(o, &swc12_descriptor, &roms, table, count) : 1;
    if (loaded || started) {
        ADD_FAILURE() << "start-up: " << testing::internal::GetCapturedStderr();
        return out;
    }

    memset(work_ram, 0, sizeof work_ram);
    memset(backup_ram, 0, sizeof backup_ram);
    rtc_set_time_source(fixed_clock);
    uint64_t native_before = total_native_insns, interpreted_before = total_interp_insns;
    cpu.cycles = 0;
    frame_start = 0;
    watchdog_last_reset = -1;
    machine_reset();
    input_state in = {};
    for (int frame = 0; frame < max_frames && out.frames_to_idle < 0; frame++) {
        run_frame(&in);
        if (ram_long(marker_idle) == idle_value || ram_long(marker_fault))
            out.frames_to_idle = frame;
    }
    run_frame(&in);
    out.log = testing::internal::GetCapturedStderr();
    rtc_set_time_source(nullptr);
    out.native_insns = total_native_insns - native_before;
    out.interpreted_insns = total_interp_insns - interpreted_before;
    out.watchdog_reset = watchdog_last_reset >= 0;
    out.checksum = game_ram_checksum();
    video_free();
    free_roms(&roms);
    return out;
}

// What the program left in its marker block: it idles, no fault, every pass made, each
// exception it raises on purpose taken at least once, and vertical blanks let in.
void expect_finished(const run_result& r) {
    EXPECT_GE(r.frames_to_idle, 0) << "the idle marker within " << max_frames << " frames";
    EXPECT_EQ(ram_long(marker_fault), 0u)
        << "unexpected exception, frame PC $" << std::hex << ram_long(marker_fault_pc);
    EXPECT_EQ(ram_long(marker_idle), idle_value);
    EXPECT_FALSE(r.watchdog_reset);
    EXPECT_GT(ram_long(marker_passes), 0u);
    for (uint32_t counter :
         {marker_zero_divides, marker_chk, marker_trapv, marker_traps, marker_vblanks})
        EXPECT_GT(ram_long(counter), 0u) << "exception counter at $10" << std::hex << counter;
    // Every access stayed in the data area, the marker block or the stack.
    uint32_t stray = untouched_from;
    while (stray < untouched_to && !work_ram[stray]) stray++;
    EXPECT_EQ(stray, untouched_to) << "written: $10" << std::hex << stray;
}

class RandomCode : public ::testing::TestWithParam<int> {};

// What the generated code must hold: every operation but those it leaves out on purpose,
// every addressing mode, both index sizes and kinds, every condition of Bcc, DBcc and Scc,
// and the three forms of shifts and rotates.
TEST_P(RandomCode, CoversEveryInstructionClassAndAddressingMode) {
    uint64_t size = 0;
    uint8_t* prog = read_rom_file(seed_dir(GetParam()).c_str(), "swc12-prog1.bin", &size);
    ASSERT_NE(prog, nullptr);
    swap_bytes16(prog, size);
    uint32_t start = image_long(prog, code_bounds_at), end = image_long(prog, code_bounds_at + 4);
    ASSERT_LT(start, end);
    ASSERT_LE(end, size);

    std::set<m68k_op> ops;
    std::set<m68k_mode> modes;
    std::set<std::pair<m68k_op, unsigned>> conditions;
    std::set<std::string> forms;
    for (uint32_t pc = start; pc < end;) {
        m68k_decoded d = m68k_decode(uint16_t(prog[pc] << 8 | prog[pc + 1]));
        ASSERT_NE(d.op, m68k_op::illegal) << "no instruction at $" << std::hex << pc;
        ops.insert(d.op);
        for (const m68k_operand* x : {&d.src, &d.dst}) {
            modes.insert(x->mode);
            if (x->mode == m68k_mode::index || x->mode == m68k_mode::pc_index) {
                uint32_t at = pc + 2 * x->ext_at;
                unsigned ext = prog[at] << 8 | prog[at + 1];
                forms.insert(std::string(ext & m68k_index_is_areg ? "An" : "Dn") +
                             (ext & m68k_index_is_long ? ".L index" : ".W index"));
            }
        }
        if (d.op == m68k_op::bcc || d.op == m68k_op::dbcc || d.op == m68k_op::scc)
            conditions.insert({d.op, d.cond});
        if (d.op == m68k_op::bcc || d.op == m68k_op::bra || d.op == m68k_op::bsr)
            forms.insert(d.quick ? "short branch" : "word branch");
        if (d.op >= m68k_op::asl && d.op <= m68k_op::ror)
            forms.insert(d.src.mode == m68k_mode::quick  ? "shift by #q"
                         : d.src.mode == m68k_mode::dreg ? "shift by Dn"
                                                         : "shift in memory");
        pc += m68k_instruction_length(d);
    }
    free(prog);

    const std::set<m68k_op> left_out = {m68k_op::illegal, m68k_op::line_a, m68k_op::line_f,
                                        m68k_op::reset,   m68k_op::stop,   m68k_op::illegal_insn};
    for (int op = 0; op < int(m68k_op::count_); op++)
        if (!left_out.count(m68k_op(op))) {
            EXPECT_TRUE(ops.count(m68k_op(op))) << m68k_op_name(m68k_op(op));
        }
    for (m68k_mode m :
         {m68k_mode::dreg, m68k_mode::areg, m68k_mode::ind, m68k_mode::postinc, m68k_mode::predec,
          m68k_mode::disp, m68k_mode::index, m68k_mode::abs_w, m68k_mode::abs_l, m68k_mode::pc_disp,
          m68k_mode::pc_index, m68k_mode::imm, m68k_mode::quick, m68k_mode::ccr, m68k_mode::sr,
          m68k_mode::usp, m68k_mode::reglist})
        EXPECT_TRUE(modes.count(m)) << "addressing mode " << int(m);
    for (unsigned c = 0; c < 16; c++) {
        if (c >= 2) {   // 0 and 1 are BRA and BSR
            EXPECT_TRUE(conditions.count({m68k_op::bcc, c})) << "b" << m68k_condition_name(c);
        }
        EXPECT_TRUE(conditions.count({m68k_op::dbcc, c})) << "db" << m68k_condition_name(c);
        EXPECT_TRUE(conditions.count({m68k_op::scc, c})) << "s" << m68k_condition_name(c);
    }
    for (const char* f : {"Dn.W index", "Dn.L index", "An.W index", "An.L index", "short branch",
                          "word branch", "shift by #q", "shift by Dn", "shift in memory"})
        EXPECT_TRUE(forms.count(f)) << f;
}

TEST_P(RandomCode, InterpretedRunReachesItsIdleLoopWithTheSameWorkRamTwice) {
    run_result first = run_seed(GetParam(), nullptr, 0, false);
    expect_finished(first);
    run_result second = run_seed(GetParam(), nullptr, 0, false);
    EXPECT_EQ(second.frames_to_idle, first.frames_to_idle);
    EXPECT_EQ(second.checksum, first.checksum);
}

#ifdef HALVORN_RANDOM_TRANSLATED
// The verification report's lines of a run's log, for the failure message.
std::string verify_lines(const std::string& log) {
    std::string out;
    size_t at = log.find("[verify]");
    return at == std::string::npos ? out : log.substr(at, 6000);
}

// The translated routines run with verification on (every routine replayed in the
// interpreter, registers, flags and bus accesses compared) and without; both reach the
// interpreted run's end state.
TEST_P(RandomCode, TranslatedRunsVerifyAndEndAsTheInterpretedRun) {
    const random_translation* t = nullptr;
    for (const random_translation& row : random_translations)
        if (row.seed == GetParam()) t = &row;
    ASSERT_NE(t, nullptr);
    ASSERT_GT(*t->count, 0u);

    run_result interpreted = run_seed(GetParam(), nullptr, 0, false);
    verify_blocks_checked = 0;
    verify_mismatches = 0;
    run_result verified = run_seed(GetParam(), t->table, *t->count, true);
    expect_finished(verified);
    EXPECT_GT(verify_blocks_checked, 0u);
    EXPECT_EQ(verify_mismatches, 0u) << verify_lines(verified.log);
    EXPECT_EQ(verified.checksum, interpreted.checksum);
    // Every label of the random code is an entry: the interpreter runs the window's banks 1-3
    // (the routines there are made from bank 0) and little else, such as the code from where
    // an interrupt returns to the next entry.
    EXPECT_LT(verified.interpreted_insns * 20, verified.native_insns);
    std::printf("seed %d: %llu routines verified, %llu mismatches; %llu instructions native, "
                "%llu interpreted\n",
                GetParam(), (unsigned long long)verify_blocks_checked,
                (unsigned long long)verify_mismatches, (unsigned long long)verified.native_insns,
                (unsigned long long)verified.interpreted_insns);

    run_result native = run_seed(GetParam(), t->table, *t->count, false);
    expect_finished(native);
    EXPECT_EQ(native.checksum, interpreted.checksum);
}
#endif

INSTANTIATE_TEST_SUITE_P(Seeds, RandomCode, ::testing::ValuesIn(seeds),
                         [](const auto& info) { return "seed_" + std::to_string(info.param); });

}   // namespace
