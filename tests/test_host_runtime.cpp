// A whole headless run in this process: the input script reaches the game through the I/O
// ports, active low, on the frames it covers.
#include <gtest/gtest.h>

#include "core/bus.h"
#include "host/runtime.h"
#include "tests/host_test_support.h"
#include "tests/test_support.h"

// What the demo's main loop last read from the ports (IO_DEMO_* in work RAM).
constexpr uint32_t io_demo_p1 = 0xFE04, io_demo_p2 = 0xFE05, io_demo_system = 0xFE06,
                   io_demo_status = 0xFE07;

TEST(Runtime, ScriptedInputsReachTheGame) {
    std::string script = scratch_dir() + "/inputs.txt";
    // The game starts after the system's 90-frame screen; the run ends after frame 119.
    write_file(script, "100-119 a+p2b+start\n"
                       "110 coin          # frames 110-115 only\n"
                       "119 right\n");
    std::string dir = rom_dir();
    std::vector<std::string> args = {"halvorn",  "--rom-path", dir,       "--headless",
                                     "--frames", "120",        "--input", script};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStderr();
    int status = runtime_main(int(args.size()), argv.data(), &swc12_descriptor, nullptr, 0);
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(status, 0) << err;
    EXPECT_EQ(err.rfind("[halvorn] swc12: 0 recompiled entry points, interpreter only\n", 0), 0u);
    EXPECT_EQ(work_ram[io_demo_p1], uint8_t(~(0x10 | 0x08)));   // A and right held
    EXPECT_EQ(work_ram[io_demo_p2], uint8_t(~0x20));            // player 2's B
    EXPECT_EQ(work_ram[io_demo_system] & 0x01, 0);              // start, player 1
    EXPECT_EQ(work_ram[io_demo_status] & 0x01, 1);              // the coin let go at 115
}
