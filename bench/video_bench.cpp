// The line renderer's cost per raster line: a crowded scene (every line at the 96-sprite limit,
// full-width sprites, a full fix layer), scenes laid out as the demo's screens lay them out,
// and the demo's own frames: the real program runs the ROM set to a frame, and its video RAM
// and palette are drawn again and again. All with the ROM set's own tiles.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "host/game_descriptor.h"
#include "host/runtime.h"
#include "roms/video_rom_set.h"
#include "video/palette.h"
#include "video/video.h"
#include "video/video_state.h"

namespace {

void load_rom_set() {
    static bool done = false;
    if (done) return;
    done = true;
    rom_set_video_init();
    for (int i = 0; i < 2 * palette_entries; i++)
        palette_write(0x400000 + 2 * uint32_t(i % palette_entries), uint16_t(i * 0x1357));
    video_select_system_fix(0);
}

void set_sprite(int j, int x, int y, uint16_t v_low, uint16_t shrink, uint16_t tile, int rows,
                uint16_t attr) {
    vram[vram_shrink + j] = shrink;
    vram[vram_vertical + j] = uint16_t(((496 - y) & 511) << 7 | v_low);
    vram[vram_horizontal + j] = uint16_t(x << 7);
    for (int r = 0; r < 32; r++) {
        vram[64 * j + 2 * r] = r < rows ? uint16_t(tile + r) : 0;
        vram[64 * j + 2 * r + 1] = attr;
    }
}

void fill_fix(uint16_t first_tile) {
    for (int c = 0; c < 40; c++)
        for (int r = 0; r < 32; r++)
            vram[vram_fix_map + 32 * c + r] = uint16_t(first_tile + (c + r) % 64);
}

// All 381 sprites cover every line, full width, with flips and animation mixed in: each line
// draws 96 sprites of 16 pixels and scans the rest; the fix layer is full.
void scene_crowded() {
    video_reset();
    for (int j = 0; j < sprite_count; j++)
        set_sprite(j, (j * 7) % 320, 0, 32, 0x0FFF, uint16_t(0x4100 + j % 280), 32,
                   uint16_t((17 << 8) | (j & 3) | (j % 5 == 0 ? 8 : 0)));
    fill_fix(0x21);
}

// The test card screen: 20 chained sprites of 14 tiles, one line of text.
void scene_test_card() {
    video_reset();
    for (int j = 0; j < 20; j++)
        set_sprite(j, 0, 0, j ? 0x40 : 14, 0x0FFF, uint16_t(0x4100 + 16 * j), 14, 17 << 8);
    for (int c = 0; c < 40; c++)
        for (int r = 0; r < 32; r++) vram[vram_fix_map + 32 * c + r] = 0x20;
    for (int c = 14; c < 20; c++) vram[vram_fix_map + 32 * c + 27] = uint16_t(0x1000 | ('A' + c));
}

// The line limit screen: 100 balls on one band of lines, 50 on another.
void scene_line_limit() {
    video_reset();
    for (int j = 0; j < 100; j++) set_sprite(j, 3 * j, 64, 1, 0x0FFF, 0x10, 1, 18 << 8);
    for (int j = 100; j < 150; j++) set_sprite(j, 6 * (j - 100), 140, 1, 0x0FFF, 0x10, 1, 18 << 8);
    for (int c = 0; c < 40; c++)
        for (int r = 0; r < 32; r++) vram[vram_fix_map + 32 * c + r] = 0x20;
}

// The shrink screen: four targets of four chained columns at four sizes, 16 ramps.
void scene_shrink() {
    video_reset();
    const uint16_t shrink[4] = {0x0FFF, 0x0BBF, 0x077F, 0x033F};
    const int xs[4] = {16, 96, 168, 224};
    for (int k = 0; k < 4; k++)
        for (int c = 0; c < 4; c++)
            set_sprite(4 * k + c, xs[k], 16, c ? 0x40 : 4, shrink[k], uint16_t(0x300 + 4 * c), 4,
                       19 << 8);
    for (int hs = 0; hs < 16; hs++)
        set_sprite(16 + hs, 8 + 19 * hs, 100, 1, uint16_t(hs << 8 | 0xFF), 0x40, 1, 20 << 8);
    fill_fix(0x20);
}

// What a frame of the demo leaves in video RAM and palette RAM.
struct demo_state {
    uint16_t vram[vram_words];
    uint16_t palette[2][palette_entries];
    int bank;
    uint8_t anim;
    int use_system_fix;
};

// Runs the program headless to the end of a frame (interpreter only) and keeps its video state.
const demo_state& demo_frame_state(int frame) {
    static demo_state states[2048];
    static bool have[2048];
    if (!have[frame]) {
        std::string frames = std::to_string(frame + 1);
        const char* argv[] = {"video_bench", "--headless",   "--rom-path", HALVORN_ROM_DIR,
                              "--frames",    frames.c_str(), nullptr};
        runtime_main(6, const_cast<char**>(argv), &swc12_descriptor, nullptr, 0);
        demo_state& s = states[frame];
        memcpy(s.vram, vram, sizeof s.vram);
        memcpy(s.palette, palette_ram, sizeof s.palette);
        s.bank = palette_bank;
        s.anim = anim_counter;
        s.use_system_fix = fix_use_system;
        have[frame] = true;
    }
    return states[frame];
}

void draw_lines(benchmark::State& state) {
    int64_t lines = 0;
    for (auto _ : state) {
        for (int y = 0; y < screen_height; y++) video_draw_line(y, frame_buffer + y * screen_width);
        benchmark::ClobberMemory();
        lines += screen_height;
    }
    state.counters["ns_per_line"] = benchmark::Counter(
        double(lines) / 1e9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void draw_frames(benchmark::State& state, void (*scene)()) {
    load_rom_set();
    scene();
    draw_lines(state);
}

// The program frees the tile caches at its end: they are made again from the ROM set, and the
// converted palette from the raw words the frame left.
void draw_demo_frame(benchmark::State& state, int frame) {
    const demo_state& s = demo_frame_state(frame);
    rom_set_video_init();
    memcpy(vram, s.vram, sizeof s.vram);
    for (int b = 0; b < 2; b++) {
        palette_select_bank(b);
        for (int i = 0; i < palette_entries; i++)
            palette_write(0x400000 + 2 * uint32_t(i), s.palette[b][i]);
    }
    palette_select_bank(s.bank);
    anim_counter = s.anim;
    video_select_system_fix(s.use_system_fix);
    draw_lines(state);
}

void BM_crowded(benchmark::State& s) { draw_frames(s, scene_crowded); }
void BM_like_test_card(benchmark::State& s) { draw_frames(s, scene_test_card); }
void BM_like_line_limit(benchmark::State& s) { draw_frames(s, scene_line_limit); }
void BM_like_shrink(benchmark::State& s) { draw_frames(s, scene_shrink); }
void BM_demo_frame(benchmark::State& s) { draw_demo_frame(s, int(s.range(0))); }

BENCHMARK(BM_crowded);
BENCHMARK(BM_like_test_card);
BENCHMARK(BM_like_line_limit);
BENCHMARK(BM_like_shrink);
// System screen, text, test card, shrink, flips, line limit, raster bars.
BENCHMARK(BM_demo_frame)->Arg(40)->Arg(150)->Arg(380)->Arg(680)->Arg(900)->Arg(1100)->Arg(1360);

}   // namespace

BENCHMARK_MAIN();
