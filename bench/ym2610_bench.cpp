// Stereo frames per second from the YM2610 with every unit busy: four FM channels with the
// LFO on, three SSG channels with noise and the envelope, six ADPCM-A channels and the
// ADPCM-B channel on repeat. Real time is 55,555 frames per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include <string>

#include "core/clock.h"
#include "core/cpu_state.h"
#include "platform/ym2610/adpcm_codec.h"
#include "sound/ym.h"
#include "roms/rom_file.h"

namespace {

void reg(unsigned bank, uint8_t r, uint8_t v) {
    ym_write(bank * 2, r);
    ym_write(bank * 2 + 1, v);
}

std::vector<uint8_t> make_rom() {
    std::vector<int16_t> wave(0x20000);
    for (size_t i = 0; i < wave.size(); i++)
        wave[i] = (int16_t)(1800 * std::sin(i * 0.07) * std::cos(i * 0.0013));
    std::vector<uint8_t> rom(0x10000);
    adpcm_a_encode(wave.data(), wave.size(), rom.data());
    return rom;
}

void all_channels_on() {
    reg(0, 0x22, 0x08 | 3);
    for (int ch : {1, 2, 4, 5}) {
        unsigned bank = ch / 3, c = ch % 3;
        for (int n = 0; n < 4; n++) {
            uint8_t o = (uint8_t)(c + 4 * n);
            reg(bank, 0x30 + o, (uint8_t)(0x10 | (n + 1)));
            reg(bank, 0x40 + o, (uint8_t)(n == 3 ? 0 : 20));
            reg(bank, 0x50 + o, 0x1F);
            reg(bank, 0x60 + o, 0x85);
            reg(bank, 0x70 + o, 0x03);
            reg(bank, 0x80 + o, 0x24);
        }
        reg(bank, 0xB0 + c, 0x3C);
        reg(bank, 0xB4 + c, 0xF7);
        reg(bank, 0xA4 + c, (uint8_t)(4 << 3 | 2));
        reg(bank, 0xA0 + c, (uint8_t)(0x40 + ch));
        reg(0, 0x28, (uint8_t)(0xF0 | bank << 2 | c));
    }
    for (int c = 0; c < 3; c++) {
        reg(0, (uint8_t)(2 * c), (uint8_t)(0x80 + 40 * c));
        reg(0, (uint8_t)(2 * c + 1), 1);
        reg(0, (uint8_t)(8 + c), c == 2 ? 0x10 : 12);
    }
    reg(0, 0x06, 9);
    reg(0, 0x07, 0x30);
    reg(0, 0x0B, 0x40);
    reg(0, 0x0D, 0x0E);
    reg(1, 0x01, 0x3F);
    for (int c = 0; c < 6; c++) {
        reg(1, (uint8_t)(0x08 + c), 0xDF);
        reg(1, (uint8_t)(0x10 + c), (uint8_t)(c * 0x20));
        reg(1, (uint8_t)(0x20 + c), 0xFF);
    }
    reg(1, 0x00, 0x3F);
    reg(0, 0x11, 0xC0);
    reg(0, 0x14, 0xFF);
    reg(0, 0x19, 0x00);
    reg(0, 0x1A, 0x60);
    reg(0, 0x1B, 0xC0);
    reg(0, 0x10, 0x90);
}

void BM_StereoFramesAllChannels(benchmark::State& state) {
    static std::vector<uint8_t> rom = make_rom();
    const uint8_t* regions[1] = {rom.data()};
    uint64_t sizes[1] = {rom.size()};
    ym_create(regions, sizes, 1);
    all_channels_on();
    std::vector<stereo_frame> out(939);   // about one video frame
    for (auto _ : state) {
        ym_generate(out.data(), out.size());
        if (ym_read(2) & 0x3F) {   // keep ADPCM-A busy: re-key what ended
            reg(0, 0x1C, 0x3F);
            reg(0, 0x1C, 0x00);
            reg(1, 0x00, 0x3F);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)out.size());
    state.counters["x_real_time"] = benchmark::Counter(
        (double)state.iterations() * (double)out.size() / 55555.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StereoFramesAllChannels);

// The sound side of one video frame of the demo: the game's sound program on the Z80 playing
// what the demo asks for (a sound every 64 frames, the timer count in between), the chip
// making the frame's 939 stereo frames and the ring handing them out. Time per iteration is
// the sound side's cost of a frame; real time allows 16.9 ms.
void BM_DemoSoundFrame(benchmark::State& state) {
    static std::vector<uint8_t> game = load_rom("swc12-snd.bin"), sys = load_rom("syssnd.bin");
    static std::vector<uint8_t> pcm[3] = {load_rom("swc12-pcm1.bin"), load_rom("swc12-pcm2.bin"),
                                          load_rom("swc12-pcm3.bin")};
    const uint8_t* regions[3] = {pcm[0].data(), pcm[1].data(), pcm[2].data()};
    uint64_t sizes[3] = {pcm[0].size(), pcm[1].size(), pcm[2].size()};
    cpu.cycles = 0;
    sound_init(game.data(), game.size(), sys.data(), sys.size(), regions, sizes, 3);
    sound_select_system_rom(0);
    static const uint8_t show[8] = {0x21, 0x30, 0x40, 0x31, 0x44, 0x60, 0x22, 0x20};
    std::vector<stereo_frame> out(4096);
    int64_t frame = 0;
    for (auto _ : state) {
        frame++;
        sound_write_command(frame % 64 ? 0x03 : show[frame / 64 % 8]);
        cpu.cycles += cycles_per_frame;
        sound_run();
        benchmark::DoNotOptimize(sound_take_samples(out.data(), out.size()));
    }
}
BENCHMARK(BM_DemoSoundFrame);

}   // namespace

BENCHMARK_MAIN();
