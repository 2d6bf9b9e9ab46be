// The host's share of a frame: a whole headless frame of the demo (machine, video, sound)
// through the frame loop, and a screenshot of the frame buffer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>

#include "core/cpu_state.h"
#include "machine/frame_loop.h"
#include "host/frontend.h"
#include "host/options.h"
#include "host/runtime.h"
#include "sound/sound.h"
#include "video/video.h"

static bool machine_started() {
    static bool started = [] {
        const char* argv[] = {"halvorn", "--rom-path", HALVORN_ROM_DIR, "--headless", nullptr};
        static runtime_options o;
        static loaded_roms roms;
        if (parse_options(4, const_cast<char**>(argv), &o) != 0) return false;
        if (runtime_load_roms(o, &swc12_descriptor, &roms) != 0) return false;
        if (runtime_start_machine(o, &swc12_descriptor, &roms, nullptr, 0) != 0) return false;
        cpu.cycles = 0;
        frame_start = 0;
        machine_reset();
        return true;
    }();
    return started;
}

// One frame as the headless loop runs it: inputs, 264 lines, the frame's sound.
static void BM_HeadlessFrame(benchmark::State& state) {
    if (!machine_started()) {
        state.SkipWithError("the ROM set did not load");
        return;
    }
    static stereo_frame audio[4096];
    for (auto _ : state) {
        input_state in = {};
        run_frame(&in);
        sound_run();
        benchmark::DoNotOptimize(sound_take_samples(audio, 4096));
    }
    state.counters["frames/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessFrame)->Unit(benchmark::kMicrosecond);

static void BM_Screenshot(benchmark::State& state) {
    char path[] = "/tmp/halvorn-bench-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) {
        state.SkipWithError("no temporary file");
        return;
    }
    close(fd);
    for (auto _ : state) benchmark::DoNotOptimize(write_png(path, frame_buffer, 320, 224));
    unlink(path);
    state.SetBytesProcessed(int64_t(state.iterations()) * 215347);
}
BENCHMARK(BM_Screenshot)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
