// The watchdog on the project's ROM set: the demo kicks it every frame and runs on; the same
// game with its kicks taken out is reset once the last kick is 1,622,015 cycles old.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/bus.h"
#include "core/cpu_state.h"
#include "machine/frame_loop.h"
#include "host/options.h"
#include "host/runtime.h"
#include "tests/test_support.h"
#include "video/video.h"

constexpr int64_t longest_instruction = 200;    // cycles, above any 68000 instruction's
constexpr uint32_t sys_boots_offset = 0xFF0C;   // SYS_BOOTS: system program starts

static uint32_t sys_boots() {
    const uint8_t* p = work_ram + sys_boots_offset;
    return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// Loads the ROM set, lets patch change the program image, starts the machine interpreted.
static void start(void (*patch)(uint8_t* program, uint64_t size)) {
    std::string dir = rom_dir();
    const char* argv[] = {"halvorn", "--rom-path", dir.c_str(), "--headless", "--interp", nullptr};
    static runtime_options o;
    ASSERT_EQ(parse_options(5, const_cast<char**>(argv), &o), 0);
    static loaded_roms roms;
    testing::internal::CaptureStderr();
    ASSERT_EQ(runtime_load_roms(o, &swc12_descriptor, &roms), 0);
    if (patch) patch(roms.program, swc12_descriptor.program_rom_size);
    ASSERT_EQ(runtime_start_machine(o, &swc12_descriptor, &roms, nullptr, 0), 0);
    testing::internal::GetCapturedStderr();
    memset(work_ram, 0, sizeof work_ram);   // the boot count of an earlier test in this process
    cpu.cycles = 0;
    frame_start = 0;
    watchdog_last_reset = -1;
    machine_reset();
}

// move.b d0,($300001).l -> three NOPs, wherever the game writes the watchdog.
static int patched_kicks;
static void remove_kicks(uint8_t* program, uint64_t size) {
    const uint8_t kick[6] = {0x13, 0xC0, 0x00, 0x30, 0x00, 0x01};
    const uint8_t nops[6] = {0x4E, 0x71, 0x4E, 0x71, 0x4E, 0x71};
    patched_kicks = 0;
    for (uint64_t i = 0; i + 6 <= size; i += 2) {
        if (memcmp(program + i, kick, 6) == 0) {
            memcpy(program + i, nops, 6);
            patched_kicks++;
        }
    }
}

TEST(Watchdog, TheDemoKicksItAndRunsOn) {
    start(nullptr);
    input_state in = {};
    for (int j = 0; j < 200; j++) {   // the system screen, then the game, 25 watchdog periods
        run_frame(&in);
        ASSERT_GT(watchdog_deadline, cpu.cycles) << "frame " << j;
    }
    EXPECT_EQ(sys_boots(), 1u);
    EXPECT_EQ(watchdog_last_reset, -1);
}

TEST(Watchdog, AGameThatStopsKickingIsResetAfterThePeriod) {
    start(remove_kicks);
    ASSERT_GT(patched_kicks, 0);
    input_state in = {};
    // The system program still kicks during its screen; then the game runs without kicks.
    int64_t deadline = watchdog_deadline;
    int frames_unmoved = 0;
    int resets = 0;
    for (int j = 0; j < 400 && resets < 2; j++) {
        int64_t before = watchdog_deadline;
        run_frame(&in);
        if (watchdog_last_reset >= 0) {
            resets++;
            // The deadline had stood still for frames (no kicks), and the reset came when the
            // clock reached it, the last kick + 1,622,015: at the end of the instruction that
            // crossed it.
            EXPECT_GE(frames_unmoved, 7) << "frame " << j;
            EXPECT_GE(watchdog_last_reset, before) << "frame " << j;
            EXPECT_LT(watchdog_last_reset, before + longest_instruction) << "frame " << j;
            watchdog_last_reset = -1;
            frames_unmoved = 0;
        } else {
            frames_unmoved = watchdog_deadline == deadline ? frames_unmoved + 1 : 0;
        }
        deadline = watchdog_deadline;
    }
    EXPECT_EQ(resets, 2);
    run_frame(&in);   // the system program counts its start early in its first frame
    EXPECT_EQ(sys_boots(), 3u);
    // The frames went on through the resets.
    EXPECT_GE(cpu.cycles, frame_start);
    EXPECT_LT(cpu.cycles, frame_start + longest_instruction);
}
