// The demo's pictures end to end: the real program runs the project's ROM set headless and
// writes screenshots of chosen frames; each is read back with libpng and checked for what the
// screen shows at known places: text, sprites, chains, shrink, flips, animation, the line
// limit, palette banks and the raster bars.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/host_test_support.h"
#include "tests/png_read.h"
#include "tests/test_support.h"

namespace {

constexpr int width = 320, height = 224;

// The frames the checks look at. The system screen lasts 90 frames and the game's first screen
// comes at about frame 98; then each screen lasts 240 frames: text, test card (palette bank 1
// from its frame 128 on), shrink, flips and animation, line limit, raster bars. Every frame
// below lies 30 frames or more inside its screen, so start-up may move a little.
enum : int {
    frame_system = 40,
    frame_text = 150,
    frame_card_bank0 = 380,
    frame_card_bank1 = 520,
    frame_shrink = 680,
    frame_flips = 900,   // and 7 more, 8 frames apart: the animation steps
    frame_limit = 1100,
    frame_raster = 1360,
};

struct picture {
    std::vector<uint8_t> rgb;
    bool ok = false;
    uint32_t at(int x, int y) const {
        const uint8_t* p = &rgb[3 * (size_t(y) * width + x)];
        return uint32_t(p[0]) << 16 | p[1] << 8 | p[2];
    }
};

picture read_png(const std::string& path) {
    picture pic;
    unsigned w = 0, h = 0;
    pic.rgb = decode_png(path, &w, &h);
    pic.ok = !pic.rgb.empty() && w == unsigned(width) && h == unsigned(height);
    return pic;
}

// Colours of the demo's palettes as the screen shows them.
constexpr uint32_t white = 0xFFFFFF, system_backdrop = 0x040444, game_backdrop = 0x141424;
constexpr uint32_t red = 0xFF0404, blue = 0x0404FF, yellow = 0xFFFF04, gold = 0xFFFFAE;
constexpr uint32_t rainbow_2 = 0xFF4404, card_ground = 0x242444, letter_box = 0x24248D;

struct DemoPictures : ::testing::Test {
    static std::map<int, picture>* shots;
    static std::string run_output;

    static void SetUpTestSuite() {
        shots = new std::map<int, picture>;
        std::string dir = scratch_dir();
        std::vector<int> frames = {frame_system, frame_text,  frame_card_bank0, frame_card_bank1,
                                   frame_shrink, frame_limit, frame_raster};
        for (int k = 0; k < 8; k++) frames.push_back(frame_flips + 8 * k);
        std::vector<std::string> args = {HALVORN_BINARY, "--headless",
                                         "--rom-path",   rom_dir(),
                                         "--frames",     std::to_string(frame_raster + 1)};
        for (int f : frames) {
            args.push_back("--screenshot");
            args.push_back(std::to_string(f) + ":" + dir + "/" + std::to_string(f) + ".png");
        }
        program_run r = run_program(args);
        run_output = r.output;
        for (int f : frames) (*shots)[f] = read_png(dir + "/" + std::to_string(f) + ".png");
    }
    static void TearDownTestSuite() { delete shots; }

    const picture& shot(int frame) {
        const picture& p = (*shots)[frame];
        EXPECT_TRUE(p.ok) << "frame " << frame << " not written:\n" << run_output;
        return p;
    }
    // Pixels of row y from x0 on (n of them) that are not the colour given.
    // Pixels of row y from x0 on (n of them) that are not the colour given.
    static int count_not(const picture& p, int y, int x0, int n, uint32_t colour) {
        int c = 0;
        for (int x = x0; x < x0 + n; x++) c += p.at(x, y) != colour;
        return c;
    }
    // Width and height of what is not the colour given inside a box.
    static std::pair<int, int> extent(const picture& p, int x0, int y0, int w, int h,
                                      uint32_t colour) {
        int left = w, right = -1, top = h, bottom = -1;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                if (p.at(x0 + x, y0 + y) != colour) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        return {right - left + 1, bottom - top + 1};
    }
};
std::map<int, picture>* DemoPictures::shots;
std::string DemoPictures::run_output;

struct pixel {
    int x, y;
    uint32_t colour;
    const char* what;
};

// Pixels of the fix cell at a screen row and column that are not the game's backdrop.
int non_backdrop_in_cell(const picture& p, int row, int col) {
    int c = 0;
    for (int y = 8 * row; y < 8 * row + 8; y++)
        for (int x = 8 * col; x < 8 * col + 8; x++) c += p.at(x, y) != game_backdrop;
    return c;
}

void expect_pixels(const picture& p, std::initializer_list<pixel> pixels) {
    if (!p.ok) return;
    for (const pixel& q : pixels)
        EXPECT_EQ(p.at(q.x, q.y), q.colour) << q.what << " at " << q.x << "," << q.y;
}

TEST_F(DemoPictures, SystemScreenFromTheSystemFixRom) {
    const picture& p = shot(frame_system);
    // "HALVORN SYSTEM PROGRAM 1.0" from column 7 of row 2; "GAME" and the header's name on
    // row 6; the boot count 00000001 on row 8 (its '1' in column 19).
    expect_pixels(p, {
                         {56, 16, system_backdrop, "left of H"},
                         {57, 16, white, "H, left stem"},
                         {58, 16, system_backdrop, "inside H"},
                         {61, 16, white, "H, right stem"},
                         {66, 16, white, "A, top"},
                         {65, 16, system_backdrop, "left of A's top"},
                         {58, 17, 0x242424, "shadow of the H"},
                         {155, 64, white, "top of the boot count's 1"},
                         {154, 64, system_backdrop, "beside it"},
                         {300, 200, system_backdrop, "empty corner"},
                     });
    EXPECT_GT(count_not(p, 51, 96, 160, system_backdrop), 20) << "the game's name on row 6";
}

TEST_F(DemoPictures, TextScreenFromTheGameFixRomAndAChainOfBigLetters) {
    const picture& p = shot(frame_text);
    expect_pixels(
        p, {
               {97, 8, gold, "title S, top row in the first gradient colour"},
               {96, 8, 0x301000, "its outline"},
               {103, 8, game_backdrop, "right of the S"},
               {92, 50, red, "colour block 1"},
               {100, 50, rainbow_2, "colour block 2"},
               // STEELWIND: nine chained sprites of 16 pixels from x = 88; each big letter starts
               // 3 pixels into its tile, one line down.
               {93, 161, white, "S, top bar"},
               {91, 161, game_backdrop, "left of S"},
               {216 + 3, 161, white, "D, the ninth sprite of the chain"},
               {232 + 3, 161, game_backdrop, "nothing after the chain"},
           });
}

TEST_F(DemoPictures, TestCardChainsAcrossTheScreenInBothPaletteBanks) {
    const picture& b0 = shot(frame_card_bank0);
    const picture& b1 = shot(frame_card_bank1);
    // 20 chained sprites of 14 tiles: corner marks at both ends of the screen, the grid,
    // and the colour bars whose colours come from the selected bank.
    for (const picture* p : {&b0, &b1})
        expect_pixels(*p, {
                              {0, 0, yellow, "top left mark"},
                              {7, 1, yellow, "its arm"},
                              {1, 7, yellow, "its other arm"},
                              {319, 223, yellow, "bottom right mark"},
                              {16, 20, white, "grid line"},
                              {160, 20, white, "grid line, sprite 10"},
                              {318, 216, yellow, "mark in the last sprite"},
                          });
    expect_pixels(b0, {{45, 60, red, "first bar, bank 0"},
                       {105, 60, blue, "third bar, bank 0"},
                       {17, 20, card_ground, "ground, bank 0"}});
    expect_pixels(b1, {{45, 60, blue, "first bar, bank 1"},
                       {105, 60, red, "third bar, bank 1"},
                       {17, 20, 0x244424, "ground, bank 1"}});
}

TEST_F(DemoPictures, TargetsShrinkBothWays) {
    const picture& p = shot(frame_shrink);
    if (!p.ok) return;
    // Four targets of 4 chained columns at y = 16: shrink $FFF, $BBF, $77F, $33F. The
    // target's top line holds only the cross's two middle columns, which shrink 3 leaves out.
    struct {
        int x, width, height;
    } targets[] = {{16, 64, 64}, {96, 48, 48}, {168, 32, 32}, {224, 16, 15}};
    for (auto& t : targets)
        EXPECT_EQ(extent(p, t.x - 4, 12, t.width + 8, t.width + 8, game_backdrop),
                  std::make_pair(t.width, t.height))
            << "the target at " << t.x;
    // One ramp tile at every horizontal shrink: tile k at 8 + 19k is k + 1 pixels wide.
    for (int k = 0; k < 16; k++)
        EXPECT_EQ(extent(p, 8 + 19 * k, 100, 19, 16, game_backdrop), std::make_pair(k + 1, 16))
            << "ramp " << k;
}

TEST_F(DemoPictures, FlipsAndBothAnimationModes) {
    const picture& p = shot(frame_flips);
    // The big F on its box: its top bar covers tile row 2 at column 8, its stem tile row 11
    // at column 3 (the glyph's rows 1 and 5 read "#####" and "#...."). Flips move them.
    // clang-format off
    struct { int x; uint32_t bar, stem; const char* flip; } f[] = {
        {32, white, white, "none"}, {80, white, letter_box, "horizontal"},
        {128, letter_box, white, "vertical"}, {176, letter_box, letter_box, "both"},
    };
    // clang-format on
    for (auto& c : f) {
        EXPECT_EQ(p.at(c.x + 8, 40 + 2), c.bar) << c.flip;
        EXPECT_EQ(p.at(c.x + 3, 40 + 11), c.stem) << c.flip;
    }
    // Over 8 shots 8 frames apart, one an animation step: the 8-step digit shows 8 different
    // pictures, the 4-step one 4, the still one 1.
    struct {
        int x;
        size_t distinct;
    } anims[] = {{32, 8}, {80, 4}, {128, 1}};
    for (auto& a : anims) {
        std::set<std::vector<uint32_t>> seen;
        for (int k = 0; k < 8; k++) {
            const picture& s = shot(frame_flips + 8 * k);
            if (!s.ok) return;
            std::vector<uint32_t> tile;
            for (int y = 110; y < 126; y++)
                for (int x = a.x; x < a.x + 16; x++) tile.push_back(s.at(x, y));
            seen.insert(tile);
        }
        EXPECT_EQ(seen.size(), a.distinct) << "digit at " << a.x;
    }
}

TEST_F(DemoPictures, NinetySixSpritesALine) {
    const picture& p = shot(frame_limit);
    if (!p.ok) return;
    // Top band: balls 0-99 at x = 3j; only 0-95 show, so the band ends at 285 + 16.
    EXPECT_NE(p.at(290, 72), game_backdrop);
    EXPECT_EQ(count_not(p, 72, 302, 12, game_backdrop), 0) << "balls 96-99 dropped";
    // Bottom band: 50 balls at x = 6j, all shown, the last at 294-309.
    EXPECT_NE(p.at(305, 148), game_backdrop);
}

TEST_F(DemoPictures, RasterBarsFromTheVideoTimer) {
    const picture& p = shot(frame_raster);
    if (!p.ok) return;
    const std::set<uint32_t> bars = {0x8D0404, 0xAE2404, 0xCE4404, 0xCE6D04, 0xAEAE04, 0x85AE04,
                                     0x048D04, 0x048D8D, 0x048DAE, 0x044CCE, 0x0404CE, 0x4C04AE,
                                     0x8D048D, 0x8D046D, 0x8D0444, 0x8D0424};
    int changes = 0;
    for (int y = 0; y < height; y++) {
        ASSERT_TRUE(bars.count(p.at(2, y))) << "backdrop at line " << y;
        if (y && p.at(2, y) != p.at(2, y - 1)) changes++;
    }
    // The timer fires every 8 lines: 28 bands down the screen.
    EXPECT_GE(changes, 26);
    EXPECT_LE(changes, 28);
}

}   // namespace

namespace {

// The demo read by input: a held "up" shows among the printed inputs, a press of A moves on
// to the next screen at once.
TEST(DemoInput, PrintedAndSteppingTheScreens) {
    std::string dir = scratch_dir();
    write_file(dir + "/script.txt", "200-210 up\n300 a\n");
    auto path = [&](int f) { return dir + "/" + std::to_string(f) + ".png"; };
    program_run r =
        run_program({HALVORN_BINARY, "--headless", "--rom-path", rom_dir(), "--frames", "311",
                     "--input", dir + "/script.txt", "--screenshot", "190:" + path(190),
                     "--screenshot", "205:" + path(205), "--screenshot", "310:" + path(310)});
    picture before = read_png(path(190)), held = read_png(path(205)), after = read_png(path(310));
    ASSERT_TRUE(before.ok && held.ok && after.ok) << r.output;
    // Player 1's byte is printed at column 11 of row 10 as two hex digits: FF, then FE.
    auto cell = [](const picture& p, int col) {
        std::vector<uint32_t> c;
        for (int y = 80; y < 88; y++)
            for (int x = 8 * col; x < 8 * col + 8; x++) c.push_back(p.at(x, y));
        return c;
    };
    EXPECT_EQ(cell(before, 11), cell(held, 11));
    EXPECT_NE(cell(before, 12), cell(held, 12));
    // The calendar on row 12: "YY-MM-DD HH:MM:SS" from column 11, digits in every cell.
    for (int col : {11, 12, 14, 15, 20, 21, 26, 27})
        EXPECT_GT(non_backdrop_in_cell(held, 12, col), 0) << "clock column " << col;
    // Frame 310 would still be the text screen; A moved on to the test card.
    EXPECT_EQ(after.at(0, 0), yellow);
    EXPECT_EQ(before.at(0, 0), game_backdrop);
}

}   // namespace
