// The game's sound program driving the chip from the project's ROM set: each kind of sound the
// demo asks for comes out of the ring, and the held string note plays at its pitch.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/cpu_state.h"
#include "sound/sound.h"
#include "tests/test_support.h"
#include "tests/ym2610_fixture.h"

namespace {

struct demo_sound {
    std::vector<uint8_t> game = load_rom("swc12-snd.bin"), sys = load_rom("syssnd.bin");
    std::vector<uint8_t> pcm[3] = {load_rom("swc12-pcm1.bin"), load_rom("swc12-pcm2.bin"),
                                   load_rom("swc12-pcm3.bin")};
    demo_sound() {
        const uint8_t* regions[3] = {pcm[0].data(), pcm[1].data(), pcm[2].data()};
        uint64_t sizes[3] = {pcm[0].size(), pcm[1].size(), pcm[2].size()};
        cpu.cycles = 0;
        sound_init(game.data(), game.size(), sys.data(), sys.size(), regions, sizes, 3);
        sound_select_system_rom(0);
        // The ring keeps its frames across resets: drop whatever an earlier run left in it.
        std::vector<stereo_frame> old(4096);
        while (sound_take_samples(old.data(), old.size()) > 0) {}
    }
    // Runs whole video frames, returning the left side of what the ring gave.
    std::vector<int32_t> frames(int n) {
        std::vector<int32_t> left;
        std::vector<stereo_frame> buf(4096);
        for (int i = 0; i < n; i++) {
            cpu.cycles += 202752;
            sound_run();
            size_t got = sound_take_samples(buf.data(), buf.size());
            for (size_t k = 0; k < got; k++) left.push_back(buf[k].left);
        }
        return left;
    }
};

double rms(const std::vector<int32_t>& v) {
    double s = 0;
    for (int32_t x : v) s += (double)x * x;
    return v.empty() ? 0 : std::sqrt(s / v.size());
}

TEST(DemoSound, EachSoundTheDemoPlaysIsHeard) {
    // tune 1, sweep, ADPCM-A 0, noise, ADPCM-A 4, ADPCM-B 0, tune 2, tune 0
    for (uint8_t cmd : {0x21, 0x30, 0x40, 0x31, 0x44, 0x60, 0x22, 0x20}) {
        demo_sound d;
        double before = rms(d.frames(30));   // the program starts up: silence
        sound_write_command(cmd);
        double during = rms(d.frames(20));
        EXPECT_LT(before, 50.0) << std::hex << (int)cmd;
        EXPECT_GT(during, 300.0) << std::hex << (int)cmd;
    }
}

TEST(DemoSound, TheHeldStringNotePlaysAt220Hz) {
    demo_sound d;
    d.frames(30);
    sound_write_command(0x60);
    auto v = d.frames(60);
    std::vector<int32_t> part(v.begin() + 20000, v.begin() + 50000);
    // the fundamental: autocorrelation peak between 120 and 400 Hz
    double best = -1e300;
    int best_lag = 0;
    for (int lag = 55555 / 400; lag < 55555 / 120; lag++) {
        double c = 0;
        for (size_t i = 0; i + lag < part.size(); i += 2) c += (double)part[i] * part[i + lag];
        if (c > best) best = c, best_lag = lag;
    }
    EXPECT_NEAR(55555.0 / best_lag, 220.0, 2.0);
}

}   // namespace
