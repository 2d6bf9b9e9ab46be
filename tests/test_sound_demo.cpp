// The ROM set's demo game and the sound programs together: the 68000 (interpreted) boots the
// system program and the game, which talks to the system's and then the game's Z80 program
// and keeps the replies in work RAM. The frame loop's timing is copied here without the
// video timer; the demo's start-up rounds are what is checked.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/bus.h"
#include "core/cpu_state.h"
#include "core/exec.h"
#include "machine/frame_loop.h"
#include "machine/io_ports.h"
#include "host/rom_loader.h"
#include "sound/sound.h"
#include "sound/sound_state.h"
#include "video/video.h"
#include "tests/test_support.h"

namespace {

// Work RAM addresses of the demo's results (roms/include/hw.inc).
constexpr uint32_t sys_replies = 0x10FD00;
constexpr uint32_t game_replies = 0x10FD08;
constexpr int frames_run = 130;   // the system program shows its screen for 90

}   // namespace

TEST(SoundDemo, GameKeepsTheRepliesOfBothPrograms) {
    std::vector<uint8_t> program = load_rom("swc12-prog1.bin");
    std::vector<uint8_t> prog2 = load_rom("swc12-prog2.bin");
    std::vector<uint8_t> system = load_rom("sysprog-a.bin");
    std::vector<uint8_t> system_sound = load_rom("syssnd.bin");
    std::vector<uint8_t> game_sound = load_rom("swc12-snd.bin");
    ASSERT_EQ(program.size(), 0x100000u);
    ASSERT_EQ(prog2.size(), 0x400000u);
    ASSERT_EQ(system.size(), 0x20000u);
    program.insert(program.end(), prog2.begin(), prog2.end());
    // the files store every 16-bit word low byte first
    swap_bytes16(program.data(), program.size());
    swap_bytes16(system.data(), system.size());

    memset(&cpu, 0, sizeof cpu);
    machine_config config{program.data(), program.size(), system.data(), 1, 0, system.size()};
    bus_init(&config);
    io_init(1);
    use_system_sound_rom = 1;
    sound_init(game_sound.data(), game_sound.size(), system_sound.data(), system_sound.size(),
               nullptr, nullptr, 0);
    exec_init(nullptr, 0, 1);
    irq_pending = 0;
    bus_reset();
    sound_select_system_rom(1);
    sound_reset();
    cpu_reset();

    // The frame loop's timing without the picture: line by line, the vertical blank at line
    // 240, the sound side brought up to the end of the frame.
    frame_start = cpu.cycles;
    for (int frame = 0; frame < frames_run; frame++) {
        for (int line = 0; line < lines_per_frame; line++) {
            exec_run(frame_start + line * cycles_per_line);
            if (line == vblank_line) {
                exec_run(cpu.cycles + vblank_offset);
                video_vblank();
            }
        }
        frame_start += cycles_per_frame;
        exec_run(frame_start);
        sound_run();
        watchdog_kick();
    }

    const uint8_t want_sys[8] = {0x53, 0x11, 0x80, 0x98, 0x81, 0xA0, 0xFF, 0x21};
    const uint8_t want_game[8] = {0x47, 0x11, 0x88, 0x90, 0x86, 0xA0, 0xFF, 0x23};
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(mem_read8(sys_replies + i), want_sys[i]) << "system reply " << i;
        EXPECT_EQ(mem_read8(game_replies + i), want_game[i]) << "game reply " << i;
    }
    EXPECT_EQ(use_system_sound_rom, 0) << "the game switched to its own sound ROM";
}
