// The project's ROM set run through exec_run for a few emulated seconds, interpreter-only
// and with the interpreter fallback, by a small loop standing in for the frame loop: the
// game's demo of the I/O ports, the statistics line and the merged miss list.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/bus.h"
#include "core/cpu_state.h"
#include "core/exec.h"
#include "machine/io_ports.h"
#include "machine/frame_loop.h"
#include "host/runtime.h"
#include "machine/input_state.h"
#include "host/rom_loader.h"
#include "platform/os/os.h"
#include "sound/sound.h"
#include "sound/sound_state.h"
#include "tests/host_test_support.h"
#include "tests/test_support.h"
#include "video/palette.h"
#include "video/video.h"

namespace {

// Work RAM the ROM set leaves its findings in (roms/include/hw.inc).
constexpr uint32_t sys_result = 0x10FF00, sys_boots = 0x10FF0C, sys_vblanks = 0x10FF08;
constexpr uint32_t sys_clock = 0x10FF10, sys_system_in = 0x10FF16;
constexpr uint32_t demo_passes = 0x10FE00, demo_p1 = 0x10FE04, demo_p2 = 0x10FE05;
constexpr uint32_t demo_system = 0x10FE06, demo_status = 0x10FE07, demo_test = 0x10FE08;
constexpr uint32_t demo_clock = 0x10FE0A, demo_vec_sys = 0x10FE10, demo_vec_game = 0x10FE14;
constexpr uint32_t demo_backup = 0x10FE18;

constexpr int run_frames = 240;    // four seconds: the system's screen takes the first 1.5
// With about 90 of the 240 frames spent on the system's screen, some 150 remain for the game, so
// 120 leaves a margin of about 30.
constexpr int game_frames = 120;   // at least this many with the game's main loop
// Nothing is pressed before frame 230, so the system program's boot-time read sees idle inputs
// while the game's last reads see the pressed ones.
constexpr int pressed_from = run_frames - 10;

int clock_1999(os_time* out) {
    *out = {1999, 10, 31, 0, 13, 59, 48};   // Sunday 31 October 1999, 13:59:48
    return 0;
}
// The clock_1999 time as the ports return it, two decimal digits to a byte except the second:
// month 10 takes the high four bits as A and the weekday, 0 for Sunday, the low four, giving 0xA0.
const uint8_t clock_bytes[6] = {0x99, 0xA0, 0x31, 0x13, 0x59, 0x48};

// SetUp passes raw pointers into these buffers to bus_init and sound_init, and the test reads
// vectors from them again, so they must outlive SetUp. Resizing one afterwards would invalidate
// the pointers already handed over.
std::vector<uint8_t> program, system_rom, sound_rom, system_sound_rom, samples[3];

// Every target is computed from frame_start rather than from cpu.cycles, so an instruction that
// runs past one target does not push the later lines or frames back.
void run_frame(int frame) {
    input_state in{};
    if (frame >= pressed_from) {
        in.p1 = 0x21;   // up and button A
        in.p2 = 0x80;
        in.start = 1;
        in.coin = 1;
        in.test = 1;
    }
    // The inputs go in before any of the frame's cycles run, so they hold for the whole frame.
    io_set_input(&in);
    int64_t f = frame_start;
    for (int k = 0; k < lines_per_frame; k++) {
        run_until(f + cycles_per_line * k);
        if (k == 240) {
            run_until(f + 240 * cycles_per_line + 574);
            video_vblank();
        }
    }
    // The loop's last target is only the start of the last line; this runs that line out and
    // leaves frame_start ready for the next call.
    frame_start = f + cycles_per_frame;
    run_until(frame_start);
}

// Reads a big-endian long, so the image must already be byte-swapped: 00 C0 04 02 gives
// 0x00C00402. There is no range check; offset + 3 must lie inside the image. The test uses offset
// 4, the 68000's reset PC, and 0x64, its level 1 interrupt vector.
uint32_t rom_long(const std::vector<uint8_t>& image, uint32_t offset) {
    return uint32_t(image[offset]) << 24 | image[offset + 1] << 16 | image[offset + 2] << 8 |
           image[offset + 3];
}

// The parameter goes straight to exec_init: 1 for interpreter only, 0 for the fallback that
// records missed entry points.
class RomSetRun : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        program = load_rom("swc12-prog1.bin");
        std::vector<uint8_t> banks = load_rom("swc12-prog2.bin");
        // A failed ASSERT leaves SetUp at once and gtest then skips the test body, so a ROM of the
        // wrong size never reaches the bus.
        ASSERT_EQ(program.size(), 0x100000u);
        ASSERT_EQ(banks.size(), 0x400000u);
        swap_bytes16(program.data(), program.size());
        swap_bytes16(banks.data(), banks.size());
        // The banks follow the first megabyte directly, so bank data starts at offset 0x100000 and
        // the image is 0x500000 bytes long.
        program.insert(program.end(), banks.begin(), banks.end());
        system_rom = load_rom("sysprog-a.bin");
        ASSERT_GE(system_rom.size(), 0x20000u);
        swap_bytes16(system_rom.data(), 0x20000);

        sound_rom = load_rom("swc12-snd.bin");
        system_sound_rom = load_rom("syssnd.bin");
        const uint8_t* sample_ptrs[3];
        uint64_t sample_sizes[3];
        for (int i = 0; i < 3; i++) {
            samples[i] = load_rom("swc12-pcm" + std::to_string(i + 1) + ".bin");
            sample_ptrs[i] = samples[i].data();
            sample_sizes[i] = samples[i].size();
        }

        // These are globals shared by both modes. Without the clearing, the second run could pass
        // on results the first left in work RAM.
        memset(work_ram, 0, sizeof work_ram);
        memset(backup_ram, 0, sizeof backup_ram);
        memset(&cpu, 0, sizeof cpu);
        machine_config c{program.data(),   program.size(), system_rom.data(), 1, 0,
                         system_rom.size()};
        bus_init(&c);
        // The source returns the same time on every call, so the system program and the game must
        // read identical bytes although they run seconds apart.
        rtc_set_time_source(clock_1999);
        io_init(1);
        ASSERT_EQ(sound_init(sound_rom.data(), sound_rom.size(), system_sound_rom.data(),
                             system_sound_rom.size(), sample_ptrs, sample_sizes, 3),
                  0);
        // A count of 0 means no native blocks in either mode, so all the code is interpreted and
        // the report must show 0.00% native.
        exec_init(entry_table, 0, GetParam());
        frame_start = 0;
        // -1 stands for no watchdog reset; the test expects it to be still there after the last
        // frame.
        watchdog_last_reset = -1;
        machine_reset();
    }
    // The clocks go back to the start for the tests that follow.
    void TearDown() override {
        rtc_set_time_source(nullptr);
        frame_start = 0;
        watchdog_deadline = 0;
        watchdog_last_reset = -1;
        cpu.cycles = 0;
    }
};

TEST_P(RomSetRun, GameReadsItsPortsAndTheReportAndListFollow) {
    for (int frame = 0; frame < run_frames; frame++) run_frame(frame);

    EXPECT_EQ(watchdog_last_reset, -1) << "the watchdog is kicked";
    EXPECT_GT(watchdog_deadline, cpu.cycles);
    EXPECT_EQ(mem_read32(sys_result), 0x600DC0DEu);
    EXPECT_EQ(mem_read32(sys_boots), 1u);
    EXPECT_GE(mem_read32(sys_vblanks), uint32_t(game_frames)) << "interrupts are on";
    EXPECT_GE(mem_read32(demo_passes), uint32_t(game_frames));

    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(mem_read8(sys_clock + i), clock_bytes[i]) << "system program, byte " << i;
        EXPECT_EQ(mem_read8(demo_clock + i), clock_bytes[i]) << "game, byte " << i;
    }
    EXPECT_EQ(mem_read8(sys_system_in), 0xFF) << "nothing pressed at boot, system bit set";
    // Pressed buttons read as 0 bits: 0x21 comes back as its complement 0xDE, and 0x80 below as
    // 0x7F.
    EXPECT_EQ(mem_read8(demo_p1), 0xDE);
    EXPECT_EQ(mem_read8(demo_p2), 0x7F);
    EXPECT_EQ(mem_read8(demo_system), 0xFE);
    EXPECT_EQ(mem_read8(demo_status) & 0x3F, 0x3E);
    EXPECT_EQ(mem_read8(demo_test), 0x3F);

    EXPECT_EQ(mem_read32(demo_vec_sys), rom_long(system_rom, 4)) << "the vectors latch";
    EXPECT_EQ(mem_read32(demo_vec_game), rom_long(program, 4));
    EXPECT_EQ(mem_read16(demo_backup), 1u) << "written while unlocked, not after locking";
    // The same word seen in the host's array, high byte first: 00 01.
    EXPECT_EQ(backup_ram[0] << 8 | backup_ram[1], 1);
    EXPECT_EQ(use_system_sound_rom, 0) << "the game's fix layer and sound ROM latch";

    // The statistics line and the merge of the list into a file that held two addresses.
    testing::internal::CaptureStderr();
    exec_report();
    std::string line = testing::internal::GetCapturedStderr();
    // The process id keeps test processes running at the same time from sharing one file.
    std::string path = testing::TempDir() + "halvorn_run_misses_" + std::to_string(getpid());
    {
        std::ofstream f(path);
        f << "000400\nabcdef\n";
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(dump_misses(path.c_str()), 0);
    std::string merge_line = testing::internal::GetCapturedStderr();
    std::string listed = read_file(path);
    remove(path.c_str());

    // The set mirrors the merge: sorted, each address once, and the file's lower-case abcdef
    // written back as ABCDEF.
    std::set<uint32_t> expect{0x000400, 0xABCDEF};
    expect.insert(miss_list, miss_list + miss_count);
    std::string expect_text;
    char row[16];
    for (uint32_t a : expect) snprintf(row, sizeof row, "%06X\n", a), expect_text += row;
    EXPECT_EQ(listed, expect_text);
    EXPECT_EQ(merge_line, "[exec] " + std::to_string(miss_count) + " new entry points; " + path +
                              " now lists " + std::to_string(expect.size()) + "\n");

    // Interpreter-only mode counts neither instructions nor misses, so the report is all zeros and
    // the checks on the miss list below do not apply.
    if (GetParam()) {
        EXPECT_EQ(line, "[exec] native blocks 0, native instructions 0, interpreted instructions 0 "
                        "(0.00% native), 0 uncovered entry points\n");
        return;
    }
    unsigned long long interpreted = 0;
    size_t uncovered = 0;
    // The result 2 means both numbers were read, which also requires the fixed text before each of
    // them to match.
    ASSERT_EQ(sscanf(line.c_str(),
                     "[exec] native blocks 0, native instructions 0, interpreted instructions "
                     "%llu (0.00%% native), %zu uncovered entry points\n",
                     &interpreted, &uncovered),
              2)
        << line;
    EXPECT_EQ(interpreted, total_interp_insns);
    EXPECT_GT(interpreted, 100000u);
    EXPECT_EQ(uncovered, miss_count);
    // The entries the run must have met: the system program's reset, the game's start and
    // its vertical-blank handler; nothing from work RAM, every address even.
    for (uint32_t a : {rom_long(system_rom, 4), rom_long(program, 4), rom_long(program, 0x64)})
        EXPECT_TRUE(std::count(miss_list, miss_list + miss_count, a)) << std::hex << a;
    // 68000 instructions start at even addresses, so an odd entry could not be a real one.
    for (uint64_t i = 0; i < miss_count; i++) {
        EXPECT_EQ(miss_list[i] & 1, 0u);
        EXPECT_FALSE(miss_list[i] >= 0x100000 && miss_list[i] < 0x200000)
            << std::hex << miss_list[i];
    }
}

// The returned text becomes the end of each test's name, so it must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Modes, RomSetRun, ::testing::Values(1, 0), [](const auto& info) {
    return info.param ? "InterpreterOnly" : "Fallback";
});

}   // namespace
