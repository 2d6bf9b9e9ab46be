// The window side: its rules on their own, then the real window under a virtual X server
// with SDL's X11 video driver and its dummy audio driver; keys come from xdotool, gamepads
// are SDL's virtual joysticks.
#include <gtest/gtest.h>
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "host/frontend.h"
#include "host/sdl_window.h"
#include "tests/host_test_support.h"
#include "video/video.h"

TEST(SdlRules, LetterboxInFullscreenOnly) {
    struct {
        int w, h, fullscreen;
        sdl_rect want;
    } cases[] = {
        {1920, 1080, 1, {240, 0, 1440, 1080}},
        {1280, 1024, 1, {0, 32, 1280, 960}},
        {1024, 768, 1, {0, 0, 1024, 768}},
        {1920, 1080, 0, {0, 0, 1920, 1080}},   // windowed: the whole output, any shape
        {0, 0, 1, {0, 0, 0, 0}},               // no output size known
    };
    for (auto& c : cases) {
        sdl_rect r = sdl_target_rect(c.w, c.h, c.fullscreen);
        EXPECT_EQ((std::vector<int>{r.x, r.y, r.w, r.h}),
                  (std::vector<int>{c.want.x, c.want.y, c.want.w, c.want.h}))
            << c.w << "x" << c.h << " fullscreen " << c.fullscreen;
    }
}

TEST(SdlRules, AudioQueueSilenceAndDrop) {
    // clang-format off
    struct {
        uint32_t queued;
        bool queue;
        uint32_t silence;
    } cases[] = {
        {0, true, 6660},      {6658, true, 0},      {6655, true, 4},   {6660, true, 0},
        {26640, true, 0},     {26641, false, 0},    {30000, false, 0},
    };
    // clang-format on
    for (auto& c : cases) {
        uint32_t silence = 99;
        EXPECT_EQ(sdl_audio_plan(c.queued, &silence), c.queue) << c.queued;
        if (c.queue) { EXPECT_EQ(silence, c.silence) << c.queued; }
    }
}

TEST(SdlRules, PacingWaitsCatchesUpAndDropsABacklog) {
    const uint64_t freq = 1000000;                        // a microsecond counter
    const uint64_t period = uint64_t(freq / 59.185606);   // 16,896
    uint64_t next = 0;
    EXPECT_EQ(sdl_pace(&next, 0, freq), 16u);   // 16.9 ms ahead: 16 whole ms
    EXPECT_EQ(next, period);
    // 50 ms late: no wait, and the deadline keeps its step so later frames catch up.
    next = 0;
    EXPECT_EQ(sdl_pace(&next, period + 50000, freq), 0u);
    EXPECT_EQ(next, period);
    EXPECT_EQ(sdl_pace(&next, period + 50000, freq), 0u);
    EXPECT_EQ(next, 2 * period);
    // 150 ms late: the backlog is dropped, the deadline becomes now.
    next = 0;
    EXPECT_EQ(sdl_pace(&next, period + 150000, freq), 0u);
    EXPECT_EQ(next, period + 150000);
}

// A virtual X server of our own for one test.
class SdlWindow : public testing::Test {
public:
    void SetUp() override {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        const char* argv[] = {"Xvfb",         "-displayfd", "3",   "-screen", "0",
                              "1280x1024x24", "-nolisten",  "tcp", nullptr};
        int rc = posix_spawnp(&xvfb, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        ASSERT_EQ(rc, 0) << "Xvfb not found";
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        ASSERT_FALSE(number.empty());
        setenv("DISPLAY", (":" + number).c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        x = XOpenDisplay(nullptr);
        ASSERT_NE(x, nullptr);
        if (window_manager) start_window_manager();
    }
    // A window manager, for what a desktop does on a fullscreen request.
    void start_window_manager() {
        const char* wm_argv[] = {"openbox", "--sm-disable", nullptr};
        ASSERT_EQ(
            posix_spawnp(&wm, "openbox", nullptr, nullptr, const_cast<char**>(wm_argv), environ), 0)
            << "openbox not found";
        // Ready once it takes a window of ours under its frame.
        ::Window probe = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 10, 10, 0, 0, 0);
        XSelectInput(x, probe, StructureNotifyMask);
        XMapWindow(x, probe);
        XFlush(x);
        bool up = false;
        for (int i = 0; i < 500 && !up; i++) {
            while (!up && XPending(x)) {
                XEvent e;
                XNextEvent(x, &e);
                up = e.type == ReparentNotify;
            }
            if (!up) usleep(10000);
        }
        XDestroyWindow(x, probe);
        XSync(x, False);
        ASSERT_TRUE(up) << "the window manager did not start";
    }
    void TearDown() override {
        if (sdl.window) sdl_shutdown();
        if (x) XCloseDisplay(x);
        if (wm > 0) {
            kill(wm, SIGTERM);
            waitpid(wm, nullptr, 0);
        }
        if (xvfb > 0) {
            kill(xvfb, SIGTERM);
            waitpid(xvfb, nullptr, 0);
        }
    }
    ::Window x11_window() {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(sdl.window, &info)) return 0;
        return info.info.x11.window;
    }
    // The window's pixels as 0xRRGGBB.
    std::vector<uint32_t> grab(int* w, int* h) {
        XWindowAttributes attr;
        XGetWindowAttributes(x, x11_window(), &attr);
        *w = attr.width;
        *h = attr.height;
        XImage* img =
            XGetImage(x, x11_window(), 0, 0, unsigned(*w), unsigned(*h), AllPlanes, ZPixmap);
        std::vector<uint32_t> px;
        if (!img) return px;
        for (int yy = 0; yy < *h; yy++)
            for (int xx = 0; xx < *w; xx++)
                px.push_back(uint32_t(XGetPixel(img, xx, yy)) & 0xFFFFFF);
        XDestroyImage(img);
        return px;
    }
    void xdotool(const std::string& args) {
        std::string cmd = "timeout 10 xdotool " + args;
        ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
    }
    void focus() { xdotool("windowfocus --sync " + std::to_string(x11_window())); }
    // The first frame, then one that presents the picture; the window's pixels after it.
    std::vector<uint32_t> show(const std::vector<uint32_t>& pic, int* w, int* h) {
        input_state in;
        if (!frame(&in) || !frame(&in, pic.data())) return {};
        XSync(x, False);
        return grab(w, h);
    }
    // One frame of the window with nothing to show; the controls it read.
    bool frame(input_state* in, const uint32_t* picture = nullptr) {
        *in = {};
        return sdl_frame(picture, in);
    }
    // The window's size on the X server, and whether it can be seen.
    bool x11_size(int* w, int* h) {
        XWindowAttributes attr;
        if (!XGetWindowAttributes(x, x11_window(), &attr)) return false;
        *w = attr.width;
        *h = attr.height;
        return attr.map_state == IsViewable;
    }
    // Frames until the window is viewable at w x h, for at most ten seconds; its last size.
    std::string wait_for_size(int want_w, int want_h) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int w = 0, h = 0;
        bool viewable = false;
        input_state in;
        do {
            if (!frame(&in)) return "the window quit";
            viewable = x11_size(&w, &h);
            if (viewable && w == want_w && h == want_h) return "";
        } while (std::chrono::steady_clock::now() < deadline);
        return std::to_string(w) + "x" + std::to_string(h) + (viewable ? "" : " (not viewable)");
    }
    bool window_manager = true;
    pid_t xvfb = 0;
    pid_t wm = 0;
    Display* x = nullptr;
};

static std::vector<uint32_t> test_picture() {
    std::vector<uint32_t> p(screen_width * screen_height);
    for (int y = 0; y < screen_height; y++)
        for (int x = 0; x < screen_width; x++)
            p[size_t(y) * screen_width + x] = 0xFF000000u | uint32_t(x & 0xFF) << 16 |
                                              uint32_t(y) << 8 | uint32_t((x * y) & 0xFF);
    return p;
}

TEST_F(SdlWindow, ShowsTheFrameBufferScaled) {
    ASSERT_EQ(sdl_init("Steelwind Clash", 2, 0), 0);
    EXPECT_STREQ(SDL_GetWindowTitle(sdl.window), "Steelwind Clash");
    std::vector<uint32_t> pic = test_picture();
    int w = 0, h = 0;
    std::vector<uint32_t> shot = show(pic, &w, &h);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 448);
    int wrong = 0;
    for (int yy = 0; yy < h; yy++)
        for (int xx = 0; xx < w; xx++)
            if (shot[size_t(yy) * w + xx] !=
                (pic[size_t(yy / 2) * screen_width + xx / 2] & 0xFFFFFF))
                wrong++;
    EXPECT_EQ(wrong, 0);
}

TEST_F(SdlWindow, AScaleTooLargeForAWindowIsRefused) {
    // 320 and 224 times 2^27 are multiples of 2^32: sizes that must not wrap round to 0x0.
    testing::internal::CaptureStderr();
    EXPECT_EQ(sdl_init("Steelwind Clash", 1 << 27, 0), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("error: SDL_CreateWindow: ", 0), 0u);
    SDL_Quit();
}

// The same X server without a window manager: nobody resizes a window but SDL itself.
class SdlWindowAlone : public SdlWindow {
protected:
    SdlWindowAlone() { window_manager = false; }
};

// White frames shown in the window's present mode: the picture covers the letterbox of the
// output and nothing else; or, when not exact, the window shows some of it.
static void expect_white_picture(SdlWindow& t, bool exact = true) {
    std::vector<uint32_t> pic(screen_width * screen_height, 0xFFFFFFFF);
    int w = 0, h = 0;
    std::vector<uint32_t> shot = t.show(pic, &w, &h);
    ASSERT_EQ(shot.size(), size_t(w) * size_t(h));
    if (!exact) {
        EXPECT_GT(std::count(shot.begin(), shot.end(), 0xFFFFFFu), w * h / 2);
        return;
    }
    sdl_rect r = sdl_target_rect(w, h, sdl.fullscreen);
    long outside = 0, inside = 0;
    for (int yy = 0; yy < h; yy++)
        for (int xx = 0; xx < w; xx++) {
            bool in = xx >= r.x && xx < r.x + r.w && yy >= r.y && yy < r.y + r.h;
            uint32_t want = in ? 0xFFFFFFu : 0u;
            (in ? inside : outside) += shot[size_t(yy) * w + xx] != want;
        }
    EXPECT_EQ(inside, 0) << "pixels of the picture not white at " << w << "x" << h;
    EXPECT_EQ(outside, 0) << "pixels of the bars not black at " << w << "x" << h;
}

// --fullscreen at scale 2: the window starts at its fullscreen size (fs_w x fs_h), F11
// returns to 640x448, and F11 again to fullscreen; the picture is seen in every mode, and
// letterboxed exactly where fullscreen covers the screen.
static void fullscreen_round_trip(SdlWindow& t, int fs_w, int fs_h) {
    ASSERT_EQ(sdl_init("Steelwind Clash", 2, 1), 0);
    bool covers = fs_w == 1280 && fs_h == 1024;
    EXPECT_EQ(t.wait_for_size(fs_w, fs_h), "");
    expect_white_picture(t, covers);
    t.focus();
    struct {
        int fullscreen, w, h;
    } steps[] = {{0, 640, 448}, {1, fs_w, fs_h}, {0, 640, 448}};
    for (auto& step : steps) {
        SCOPED_TRACE(step.fullscreen ? "to fullscreen" : "to the window");
        t.xdotool("key F11");
        EXPECT_EQ(t.wait_for_size(step.w, step.h), "");
        EXPECT_EQ(sdl.fullscreen, step.fullscreen);
        EXPECT_EQ(bool(SDL_GetWindowFlags(sdl.window) & SDL_WINDOW_FULLSCREEN_DESKTOP),
                  bool(step.fullscreen));
        expect_white_picture(t, covers || !step.fullscreen);
    }
}

// The window manager gives the window the whole 1280x1024 screen: the picture is 1280x960
// between bars of 32 rows.
TEST_F(SdlWindow, FullscreenIsLetterboxedAndF11TogglesIt) {
    fullscreen_round_trip(*this, 1280, 1024);
}
// Without one, nobody grants the fullscreen request: the window keeps its size and stays in
// sight (SDL then draws for the screen's size, so it shows the top left of the picture).
TEST_F(SdlWindowAlone, FullscreenKeepsTheWindowVisibleAndF11TogglesIt) {
    fullscreen_round_trip(*this, 640, 448);
}

TEST_F(SdlWindow, KeyboardTable) {
    ASSERT_EQ(sdl_init("Steelwind Clash", 1, 0), 0);
    input_state in;
    ASSERT_TRUE(frame(&in));
    focus();
    struct {
        const char* key;
        int byte;   // offset in input_state
        uint8_t value;
    } cases[] = {
        {"Up", 0, 0x01}, {"Down", 0, 0x02}, {"Left", 0, 0x04}, {"Right", 0, 0x08},
        {"z", 0, 0x10},  {"x", 0, 0x20},    {"c", 0, 0x40},    {"v", 0, 0x80},
        {"1", 2, 1},     {"2", 3, 1},       {"3", 4, 1},       {"5", 6, 1},
        {"6", 7, 1},     {"9", 8, 1},       {"F2", 9, 1},      {"4", -1, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.key);
        xdotool(std::string("keydown ") + c.key);
        uint8_t expect[10] = {};
        if (c.byte >= 0) expect[c.byte] = c.value;
        bool seen = false;
        for (int i = 0; i < 20 && !seen; i++) {
            ASSERT_TRUE(frame(&in));
            seen = memcmp(&in, expect, 10) == 0 && (c.byte >= 0 || i > 3);
        }
        EXPECT_TRUE(seen);
        xdotool(std::string("keyup ") + c.key);
        uint8_t none[10] = {};
        for (int i = 0; i < 20; i++) {
            ASSERT_TRUE(frame(&in));
            if (memcmp(&in, none, 10) == 0) break;
        }
        EXPECT_EQ(memcmp(&in, none, 10), 0);
    }
}

TEST_F(SdlWindow, EscapeQuits) {
    ASSERT_EQ(sdl_init("Steelwind Clash", 1, 0), 0);
    input_state in;
    ASSERT_TRUE(frame(&in));
    focus();
    xdotool("key Escape");
    bool quit = false;
    for (int i = 0; i < 30 && !quit; i++) quit = !frame(&in);
    EXPECT_TRUE(quit);
}

TEST_F(SdlWindow, ClosingTheWindowQuits) {
    ASSERT_EQ(sdl_init("Steelwind Clash", 1, 0), 0);
    input_state in;
    ASSERT_TRUE(frame(&in));
    // What a window manager sends when the user closes the window.
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = x11_window();
    e.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, x11_window(), False, NoEventMask, &e);
    XFlush(x);
    bool quit = false;
    for (int i = 0; i < 30 && !quit; i++) quit = !frame(&in);
    EXPECT_TRUE(quit);
}

// A virtual gamepad with every controller button and axis, in SDL's own order.
static SDL_JoystickID add_pad(const char* name) {
    SDL_VirtualJoystickDesc d = {};
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = SDL_CONTROLLER_AXIS_MAX;
    d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    d.name = name;
    int index = SDL_JoystickAttachVirtualEx(&d);
    return index < 0 ? -1 : SDL_JoystickGetDeviceInstanceID(index);
}

static void remove_pad(SDL_JoystickID id) {
    for (int i = 0; i < SDL_NumJoysticks(); i++)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
}

TEST_F(SdlWindow, GamepadSlotsAndControls) {
    ASSERT_EQ(sdl_init("Steelwind Clash", 1, 0), 0);
    input_state in;
    testing::internal::CaptureStderr();
    SDL_JoystickID one = add_pad("Pad One");
    SDL_JoystickID two = add_pad("Pad Two");
    SDL_JoystickID three = add_pad("Pad Three");
    ASSERT_GE(one, 0);
    ASSERT_TRUE(frame(&in));
    ASSERT_TRUE(frame(&in));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "gamepad: Pad One is player 1\ngamepad: Pad Two is player 2\n");
    ASSERT_NE(sdl.pads[0], nullptr);
    ASSERT_NE(sdl.pads[1], nullptr);
    SDL_Joystick* j1 = SDL_GameControllerGetJoystick(sdl.pads[0]);
    SDL_Joystick* j2 = SDL_GameControllerGetJoystick(sdl.pads[1]);

    // Player 1: buttons and the stick against its threshold.
    struct {
        int button;   // -1: none
        int axis;
        int16_t value;
        uint8_t p1, start, select, coin;
    } cases[] = {
        {SDL_CONTROLLER_BUTTON_A, -1, 0, 0x10, 0, 0, 0},
        {SDL_CONTROLLER_BUTTON_Y, -1, 0, 0x80, 0, 0, 0},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, -1, 0, 0x08, 0, 0, 0},
        {SDL_CONTROLLER_BUTTON_START, -1, 0, 0, 1, 0, 0},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, -1, 0, 0, 0, 1, 0},
        {SDL_CONTROLLER_BUTTON_BACK, -1, 0, 0, 0, 0, 1},
        {-1, SDL_CONTROLLER_AXIS_LEFTY, -12001, 0x01, 0, 0, 0},
        {-1, SDL_CONTROLLER_AXIS_LEFTY, -12000, 0, 0, 0, 0},
        {-1, SDL_CONTROLLER_AXIS_LEFTY, 12001, 0x02, 0, 0, 0},
        {-1, SDL_CONTROLLER_AXIS_LEFTX, -20000, 0x04, 0, 0, 0},
        {-1, SDL_CONTROLLER_AXIS_LEFTX, 12000, 0, 0, 0, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "button " << c.button << " axis " << c.axis << " " << c.value);
        if (c.button >= 0) SDL_JoystickSetVirtualButton(j1, c.button, 1);
        else SDL_JoystickSetVirtualAxis(j1, c.axis, c.value);
        ASSERT_TRUE(frame(&in));
        EXPECT_EQ(in.p1, c.p1);
        EXPECT_EQ(in.start, c.start);
        EXPECT_EQ(in.select, c.select);
        EXPECT_EQ(in.coin, c.coin);
        EXPECT_EQ(in.p2 | in.start2 | in.select2 | in.coin2, 0);
        if (c.button >= 0) SDL_JoystickSetVirtualButton(j1, c.button, 0);
        else SDL_JoystickSetVirtualAxis(j1, c.axis, 0);
    }
    // Player 2 lands in its own bytes, with the second select.
    SDL_JoystickSetVirtualButton(j2, SDL_CONTROLLER_BUTTON_B, 1);
    SDL_JoystickSetVirtualButton(j2, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 1);
    SDL_JoystickSetVirtualButton(j2, SDL_CONTROLLER_BUTTON_START, 1);
    SDL_JoystickSetVirtualButton(j2, SDL_CONTROLLER_BUTTON_BACK, 1);
    ASSERT_TRUE(frame(&in));
    EXPECT_EQ(in.p1, 0);
    EXPECT_EQ(in.p2, 0x20);
    EXPECT_EQ(in.select2, 1);
    EXPECT_EQ(in.start2, 1);
    EXPECT_EQ(in.coin2, 1);

    // Player 1 leaves while player 2 stays: the next pad added becomes player 1; the third
    // pad, ignored when it came, is not taken later.
    remove_pad(one);
    ASSERT_TRUE(frame(&in));
    EXPECT_EQ(sdl.pads[0], nullptr);
    EXPECT_NE(sdl.pads[1], nullptr);
    testing::internal::CaptureStderr();
    add_pad("Pad Four");
    ASSERT_TRUE(frame(&in));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "gamepad: Pad Four is player 1\n");
    remove_pad(two);
    remove_pad(three);
    ASSERT_TRUE(frame(&in));
    EXPECT_EQ(sdl.pads[1], nullptr);
}

TEST_F(SdlWindow, AudioQueueFeedsTheDevice) {
    ASSERT_EQ(sdl_init("Steelwind Clash", 1, 0), 0);
    ASSERT_NE(sdl.audio_device, 0u);
    EXPECT_EQ(SDL_GetAudioDeviceStatus(sdl.audio_device), SDL_AUDIO_PAUSED);   // opened paused
    std::vector<stereo_frame> batch(939, stereo_frame{100, -100});
    // Holding the device's lock keeps its thread from draining the queue while we look.
    SDL_LockAudioDevice(sdl.audio_device);
    sdl_queue_audio(batch.data(), batch.size());
    EXPECT_EQ(SDL_GetQueuedAudioSize(sdl.audio_device), 6660u + 3756u);   // silence first
    EXPECT_EQ(SDL_GetAudioDeviceStatus(sdl.audio_device), SDL_AUDIO_PLAYING);
    SDL_ClearQueuedAudio(sdl.audio_device);
    std::vector<uint8_t> filler(30000);
    SDL_QueueAudio(sdl.audio_device, filler.data(), 30000);
    SDL_PauseAudioDevice(sdl.audio_device, 1);
    sdl_queue_audio(batch.data(), batch.size());
    EXPECT_EQ(SDL_GetQueuedAudioSize(sdl.audio_device), 30000u);   // dropped, device untouched
    EXPECT_EQ(SDL_GetAudioDeviceStatus(sdl.audio_device), SDL_AUDIO_PAUSED);
    SDL_UnlockAudioDevice(sdl.audio_device);
}

TEST_F(SdlWindow, MuteKeepsTheDeviceSilentAndTheWavFileWhole) {
    frontend = {};
    ASSERT_EQ(frontend_init("Steelwind Clash", 1, 0, 0, nullptr), 0);
    frontend_mute();
    std::string path = scratch_dir() + "/muted.wav";
    ASSERT_EQ(wav_open(path.c_str()), 0);
    std::vector<stereo_frame> batch(939, stereo_frame{7, -7});
    frontend_audio(batch.data(), batch.size());
    EXPECT_EQ(SDL_GetQueuedAudioSize(sdl.audio_device), 0u);
    EXPECT_EQ(SDL_GetAudioDeviceStatus(sdl.audio_device), SDL_AUDIO_PAUSED);
    frontend_close();   // also shuts the window side down
    EXPECT_EQ(sdl.window, nullptr);
    EXPECT_EQ(read_file(path).size(), 44u + 4u * 939u);
}

// The deadlines count from sdl_init, and a frame that is a little late is made up by the
// following ones without a wait, so the clock starts before sdl_init: however loaded the
// machine, 30 frames never take less than 30 periods (less one truncated millisecond).
TEST_F(SdlWindow, PacingHoldsTheFrameRate) {
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(sdl_init("Steelwind Clash", 1, 0), 0);
    input_state in;
    for (int i = 0; i < 30; i++) ASSERT_TRUE(frame(&in));
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 30 / 59.185606 - 0.001);   // never faster than the machine
}
