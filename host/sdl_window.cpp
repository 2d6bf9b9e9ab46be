// The SDL2 window, its controls, the audio queue and the frame pacing.
#include "host/sdl_window.h"

#include <SDL.h>
#include <climits>
#include <cstdio>
#include <cstring>

#include "video/video.h"

// Puts the emulated picture, controls and sound on the host through SDL, with the handles kept in
// this one shared record. After a successful start, each call for a frame drains the events,
// gathers keyboard and gamepad input, shows the picture if there is one and sleeps until the
// frame's deadline. Sound goes a separate way, into a queue whose length decides whether samples
// are padded, passed on or dropped. A missing display ends the start-up, while missing sound or
// gamepads only print a warning.
sdl_state sdl;

// Zero is silence for signed 16-bit samples. sdl_audio_plan asks for at most audio_queue_low bytes
// of it, so that constant must not exceed this array's size.
static const uint8_t silence[8192] = {};

// One side of the window: the picture's side times the scale, held to what an int can say
// (SDL then refuses a window that large in its own words).
static int window_side(int pixels, int scale) {
    // Multiplied in 64 bits so the product cannot overflow before it is clamped: 320 at scale 3
    // gives 960, while 320 at scale 10000000 is held to 2147483647.
    int64_t side = int64_t(pixels) * scale;
    return side > INT_MAX ? INT_MAX : side < INT_MIN ? INT_MIN : int(side);
}

// SDL's video drivers that draw into memory and show nothing on any screen.
static bool driver_shows_nothing(const char* driver) {
    static const char* const invisible[] = {"offscreen", "dummy"};
    for (const char* name : invisible)
        if (!strcmp(driver, name)) return true;
    return false;
}

int sdl_init(const char* title, int scale, int fullscreen) {
    // Video alone, because its failure is fatal; audio and gamepads are started separately further
    // down so that theirs need not be.
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "error: SDL_Init: %s\n", SDL_GetError());
        return -1;
    }
    // Where there is no display SDL falls back to a driver that draws into memory: the run
    // would go on for ever with nothing to see.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) driver = "none";
    if (driver_shows_nothing(driver)) {
        fprintf(stderr,
                "error: no display to open the window on (SDL's video driver is %s); "
                "run with --headless to play without a window\n",
                driver);
        SDL_Quit();
        return -1;
    }
    sdl.fullscreen = fullscreen;
    // The window has its normal size in fullscreen too: leaving fullscreen returns to it.
    Uint32 flags = SDL_WINDOW_RESIZABLE | (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    sdl.window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  window_side(screen_width, scale),
                                  window_side(screen_height, scale), flags);
    if (!sdl.window) {
        fprintf(stderr, "error: SDL_CreateWindow: %s\n", SDL_GetError());
        return -1;
    }
    // No vertical sync: the pacing below sets the rate.
    sdl.renderer = SDL_CreateRenderer(sdl.window, -1, SDL_RENDERER_ACCELERATED);
    if (!sdl.renderer) {
        fprintf(stderr, "error: SDL_CreateRenderer: %s\n", SDL_GetError());
        return -1;
    }
    // The texture keeps the emulated screen's size, and SDL_RenderCopy does the scaling. Its
    // format has 4 bytes per pixel, which the pitch in present() relies on.
    sdl.texture = SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_STREAMING, screen_width, screen_height);
    if (!sdl.texture) {
        fprintf(stderr, "error: SDL_CreateTexture: %s\n", SDL_GetError());
        return -1;
    }
    // The first deadline counts from here, so the time spent creating the window is not taken for
    // a backlog.
    sdl.next_frame_time = SDL_GetPerformanceCounter();

    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        SDL_AudioSpec want = {};
        want.freq = sound_sample_rate;
        want.format = AUDIO_S16LSB;
        want.channels = 2;
        want.samples = audio_buffer_frames;
        // No callback is set, so the device plays what SDL_QueueAudio hands it. With 0 allowed
        // changes SDL converts to the hardware's format itself, and the queue takes 16-bit stereo
        // at sound_sample_rate. The device opens paused.
        sdl.audio_device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    }
    if (sdl.audio_device == 0) fprintf(stderr, "warning: no sound: %s\n", SDL_GetError());
    // Gamepads already plugged in need no scan here: SDL reports them as added events, which reach
    // pad_added.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        fprintf(stderr, "warning: no gamepads: %s\n", SDL_GetError());
    return 0;
}

static void pad_added(int device_index) {
    // The lowest free slot wins. If player 1's pad is unplugged, player 2 keeps slot 1 and the
    // next pad becomes player 1; a third pad is ignored.
    int slot = !sdl.pads[0] ? 0 : !sdl.pads[1] ? 1 : -1;
    if (slot < 0) return;
    sdl.pads[slot] = SDL_GameControllerOpen(device_index);
    if (sdl.pads[slot])
        fprintf(stderr, "gamepad: %s is player %d\n", SDL_GameControllerName(sdl.pads[slot]),
                slot + 1);
}

static void pad_removed(SDL_JoystickID id) {
    for (auto& pad : sdl.pads) {
        // The removal event carries an instance ID, not the device index that the added event has,
        // so each open pad is asked for its ID.
        if (pad && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == id) {
            SDL_GameControllerClose(pad);
            pad = nullptr;
        }
    }
}

// false: the user quit.
static bool handle_events() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT: return false;
        case SDL_KEYDOWN:
            if (e.key.keysym.sym == SDLK_ESCAPE) return false;
            if (e.key.keysym.sym == SDLK_F11) {
                sdl.fullscreen = !sdl.fullscreen;
                SDL_SetWindowFullscreen(sdl.window,
                                        sdl.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
            }
            break;
        case SDL_CONTROLLERDEVICEADDED: pad_added(e.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED: pad_removed(e.cdevice.which); break;
        default: break;
        }
    }
    return true;
}

// Player 1's keys: the stick and buttons OR into byte 0, the rest set their byte.
static void read_keyboard(input_state* in) {
    static const struct {
        SDL_Scancode key;
        uint8_t bit;
    } player_keys[] = {
        {SDL_SCANCODE_UP, 0x01},    {SDL_SCANCODE_DOWN, 0x02}, {SDL_SCANCODE_LEFT, 0x04},
        {SDL_SCANCODE_RIGHT, 0x08}, {SDL_SCANCODE_Z, 0x10},    {SDL_SCANCODE_X, 0x20},
        {SDL_SCANCODE_C, 0x40},     {SDL_SCANCODE_V, 0x80},
    };
    // clang-format off
    const struct { SDL_Scancode key; uint8_t* byte; } system_keys[] = {
        {SDL_SCANCODE_1, &in->start},   {SDL_SCANCODE_2, &in->start2},
        {SDL_SCANCODE_3, &in->select},  {SDL_SCANCODE_5, &in->coin},
        {SDL_SCANCODE_6, &in->coin2},   {SDL_SCANCODE_9, &in->service},
        {SDL_SCANCODE_F2, &in->test},
    };
    // clang-format on
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    // Bits are ORed in, so keys held together combine: up and Z give 0x11. The bit order is the
    // one sdl_read_gamepad uses.
    for (const auto& k : player_keys)
        if (keys[k.key]) in->p1 |= k.bit;
    // These bytes are overwritten with 0 or 1, so the keyboard must be read before the gamepads,
    // which OR into the same bytes.
    for (const auto& k : system_keys) *k.byte = keys[k.key] ? 1 : 0;
}

void sdl_read_gamepad(SDL_GameController* pad, uint8_t* player, uint8_t* start, uint8_t* coin,
                      uint8_t* select) {
    auto button = [pad](SDL_GameControllerButton b) {
        return SDL_GameControllerGetButton(pad, b) != 0;
    };
    Sint16 lx = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
    Sint16 ly = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY);
    // SDL's vertical axis is negative upwards. The D-pad and the stick set the same bit, and a
    // stick within the threshold on either side counts as centred.
    if (button(SDL_CONTROLLER_BUTTON_DPAD_UP) || ly < -stick_threshold) *player |= 0x01;
    if (button(SDL_CONTROLLER_BUTTON_DPAD_DOWN) || ly > stick_threshold) *player |= 0x02;
    if (button(SDL_CONTROLLER_BUTTON_DPAD_LEFT) || lx < -stick_threshold) *player |= 0x04;
    if (button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) || lx > stick_threshold) *player |= 0x08;
    if (button(SDL_CONTROLLER_BUTTON_A)) *player |= 0x10;
    if (button(SDL_CONTROLLER_BUTTON_B)) *player |= 0x20;
    if (button(SDL_CONTROLLER_BUTTON_X)) *player |= 0x40;
    if (button(SDL_CONTROLLER_BUTTON_Y)) *player |= 0x80;
    *start |= button(SDL_CONTROLLER_BUTTON_START);
    *coin |= button(SDL_CONTROLLER_BUTTON_BACK);
    *select |= button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
}

sdl_rect sdl_target_rect(int w, int h, int fullscreen) {
    sdl_rect r = {0, 0, w, h};
    if (fullscreen && w > 0 && h > 0) {
        // Fullscreen fits a 4:3 picture, by height first: 1920x1080 gives 1440x1080 with x at 240.
        // If that is too wide, the width rules: 1080x1920 gives 1080x810 with y at 555. In a
        // window the picture fills the whole area.
        int dw = 4 * h / 3, dh = h;
        if (dw > w) {
            dw = w;
            dh = 3 * w / 4;
        }
        r = {(w - dw) / 2, (h - dh) / 2, dw, dh};
    }
    return r;
}

static void present(const uint32_t* frame) {
    SDL_UpdateTexture(sdl.texture, nullptr, frame, screen_width * 4);
    // Clears the whole output, so the bars beside or above a fullscreen picture hold nothing from
    // earlier frames.
    SDL_RenderClear(sdl.renderer);
    int w = 0, h = 0;
    // An unknown output size becomes 0 by 0, which gives an empty target instead of one built from
    // stale numbers.
    if (SDL_GetRendererOutputSize(sdl.renderer, &w, &h) != 0) w = h = 0;
    sdl_rect t = sdl_target_rect(w, h, sdl.fullscreen);
    SDL_Rect target = {t.x, t.y, t.w, t.h};
    SDL_RenderCopy(sdl.renderer, sdl.texture, nullptr, &target);
    SDL_RenderPresent(sdl.renderer);
}

uint32_t sdl_pace(uint64_t* next, uint64_t now, uint64_t frequency) {
    uint64_t period = uint64_t(double(frequency) / frames_per_second);
    *next += period;
    // Milliseconds are rounded down: 5400 ticks early at 1000000 ticks per second waits 5 ms. The
    // deadline moves by whole periods and not from now, so the lost fraction does not add up over
    // the frames.
    if (now < *next) return uint32_t((*next - now) * 1000 / frequency);
    // More than a tenth of a second behind: drop the backlog; less is made up by running
    // the following frames without a wait.
    if (now - *next > frequency / 10) *next = now;
    return 0;
}

bool sdl_frame(const uint32_t* frame, input_state* in) {
    // Comes first because polling the events also refreshes the key state that read_keyboard looks
    // at.
    if (!handle_events()) return false;
    read_keyboard(in);
    if (sdl.pads[0]) sdl_read_gamepad(sdl.pads[0], &in->p1, &in->start, &in->coin, &in->select);
    if (sdl.pads[1]) sdl_read_gamepad(sdl.pads[1], &in->p2, &in->start2, &in->coin2, &in->select2);
    if (frame) present(frame);
    // The wait is worked out after the picture is shown, so the time spent on input and drawing is
    // part of the frame period.
    uint32_t wait =
        sdl_pace(&sdl.next_frame_time, SDL_GetPerformanceCounter(), SDL_GetPerformanceFrequency());
    if (wait) SDL_Delay(wait);
    return true;
}

bool sdl_audio_plan(uint32_t queued, uint32_t* silence_bytes) {
    *silence_bytes = 0;
    // Too much is waiting already: this batch is dropped, which keeps the sound from falling
    // further behind the picture.
    if (queued > audio_queue_high) return false;
    // The mask rounds down to whole stereo frames of 4 bytes, so left and right stay in step: a
    // shortfall of 1003 bytes gives 1000.
    if (queued < audio_queue_low) *silence_bytes = (audio_queue_low - queued) & ~3u;
    return true;
}

void sdl_queue_audio(const stereo_frame* frames, size_t n) {
    if (sdl.audio_device == 0) return;
    uint32_t silence_bytes = 0;
    if (!sdl_audio_plan(SDL_GetQueuedAudioSize(sdl.audio_device), &silence_bytes)) return;
    // Queued ahead of the new samples, so the padding delays them and leaves a reserve in the
    // queue.
    if (silence_bytes) SDL_QueueAudio(sdl.audio_device, silence, silence_bytes);
    // Four bytes per stereo frame, two 16-bit samples: 735 frames are 2940 bytes.
    SDL_QueueAudio(sdl.audio_device, frames, Uint32(4 * n));
    // Starts playback on the first call, when the queue already holds data; on a running device it
    // changes nothing.
    SDL_PauseAudioDevice(sdl.audio_device, 0);
}

void sdl_shutdown() {
    for (auto& pad : sdl.pads) {
        if (pad) SDL_GameControllerClose(pad);
        // Handles are cleared as they are closed, and null ones are skipped, so this also copes
        // with a start-up that stopped halfway or with a second call.
        pad = nullptr;
    }
    if (sdl.audio_device) SDL_CloseAudioDevice(sdl.audio_device);
    sdl.audio_device = 0;
    // Taken down in the reverse order of creation: the texture belongs to the renderer, and the
    // renderer to the window.
    if (sdl.texture) SDL_DestroyTexture(sdl.texture);
    if (sdl.renderer) SDL_DestroyRenderer(sdl.renderer);
    if (sdl.window) SDL_DestroyWindow(sdl.window);
    sdl.texture = nullptr;
    sdl.renderer = nullptr;
    sdl.window = nullptr;
    SDL_Quit();
}
