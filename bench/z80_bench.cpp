// Z80 speed: instructions per second of our core on a mix of the instructions sound programs
// use (loads, 8- and 16-bit arithmetic, CB bit operations, indexed accesses, calls, a block
// move), on 64 KB of flat memory; and one video frame of the game's sound program running a
// tune through the sound processor.
//
// `z80_bench --run-mix N` runs N instructions of the mix and exits: bench/z80_callgrind.sh
// counts the host instructions of that run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/clock.h"
#include "core/cpu_state.h"
#include "platform/z80/z80.h"
#include "sound/sound.h"
#include "sound/sound_processor.h"
#include "sound/sound_state.h"
#include "roms/rom_file.h"

namespace {

//  0000  ld sp,$FF00 / ld ix,$8000 / ld iy,$9000
//  000B  outer: ld hl,$4000 / ld b,64 / xor a
//  0011  inner: add a,(hl) / inc hl / ld c,a / rlc c / xor c / ld (ix+3),a / ld e,(iy+1)
//               adc a,e / bit 3,a / jr z,skip / inc d
//  0023  skip:  call sub1 / djnz inner
//  0028  ld hl,$4000 / ld de,$5000 / ld bc,16 / ldir / push af / pop af / ex de,hl
//        add hl,de / sbc hl,bc / jp outer
//  003C  sub1:  push bc / ld a,b / and 7 / pop bc / ret
// clang-format off
constexpr uint8_t mix_program[] = {
    0x31, 0x00, 0xff, 0xdd, 0x21, 0x00, 0x80, 0xfd, 0x21, 0x00, 0x90, 0x21,
    0x00, 0x40, 0x06, 0x40, 0xaf, 0x86, 0x23, 0x4f, 0xcb, 0x01, 0xa9, 0xdd,
    0x77, 0x03, 0xfd, 0x5e, 0x01, 0x8b, 0xcb, 0x5f, 0x28, 0x01, 0x14, 0xcd,
    0x3c, 0x00, 0x10, 0xe9, 0x21, 0x00, 0x40, 0x11, 0x00, 0x50, 0x01, 0x10,
    0x00, 0xed, 0xb0, 0xf5, 0xf1, 0xeb, 0x19, 0xed, 0x42, 0xc3, 0x0b, 0x00,
    0xc5, 0x78, 0xe6, 0x07, 0xc1, 0xc9,
};
// clang-format on
constexpr uint16_t mix_data = 0x4000;

uint8_t flat_memory[0x10000];
uint8_t flat_read(void*, uint16_t a) { return flat_memory[a]; }
void flat_write(void*, uint16_t a, uint8_t v) { flat_memory[a] = v; }
uint8_t no_port_in(z80_state*, uint16_t) { return 0xFF; }
void no_port_out(z80_state*, uint16_t, uint8_t) {}

void mix_boot(z80_state& z) {
    memset(flat_memory, 0, sizeof flat_memory);
    memcpy(flat_memory, mix_program, sizeof mix_program);
    for (int i = 0; i < 0x100; i++) flat_memory[mix_data + i] = uint8_t(i * 37 + 11);
    z80_init(&z);
    z.mem_read = flat_read;
    z.mem_write = flat_write;
    z.port_in = no_port_in;
    z.port_out = no_port_out;
}

void BM_Z80Mix(benchmark::State& state) {
    z80_state z;
    mix_boot(z);
    constexpr int batch = 1000;
    int64_t insns = 0, tstates = 0;
    for (auto _ : state) {
        uint32_t before = z.tstates;
        for (int i = 0; i < batch; i++) z80_step(&z);
        tstates += uint32_t(z.tstates - before);
        insns += batch;
    }
    benchmark::DoNotOptimize(z.a);
    state.counters["z80_insns_per_s"] =
        benchmark::Counter(double(insns), benchmark::Counter::kIsRate);
    // Against the sound processor's 4 MHz: how many times real time.
    state.counters["x_realtime"] =
        benchmark::Counter(double(tstates) / 4e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Z80Mix);

// The sound processor running the game's program for one video frame while it plays tune 0
// (restarted when it ends): the Z80 and the glue, the chip's register writes included.
void BM_SoundDriverFrame(benchmark::State& state) {
    static std::vector<uint8_t> game = load_rom("swc12-snd.bin");
    static std::vector<uint8_t> system = load_rom("syssnd.bin");
    if (game.empty() || system.empty()) {
        state.SkipWithError("no ROM set");
        return;
    }
    cpu.cycles = 0;
    use_system_sound_rom = 0;
    sound_init(game.data(), game.size(), system.data(), system.size(), nullptr, nullptr, 0);
    int64_t frames = 0;
    for (auto _ : state) {
        if (frames % 120 == 0) sound_write_command(0x20);
        cpu.cycles += cycles_per_frame;
        sound_run();
        frames++;
    }
    state.counters["frames_per_s"] =
        benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SoundDriverFrame);

}   // namespace

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "--run-mix") == 0) {
        long n = strtol(argv[2], nullptr, 10);
        z80_state z;
        mix_boot(z);
        for (long i = 0; i < n; i++) z80_step(&z);
        printf("%ld Z80 instructions, %u T-states\n", n, z.tstates);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
