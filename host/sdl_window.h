// The window side: one window with the picture scaled, keyboard and two gamepads, an audio
// device fed by a queue, and the pacing that holds the machine's frame rate.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/clock.h"
#include "machine/input_state.h"
#include "sound/sound.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct _SDL_GameController;

struct sdl_state {
    SDL_Window* window;
    SDL_Renderer* renderer;
    SDL_Texture* texture;
    int fullscreen;                 // desktop fullscreen now; F11 flips it
    uint32_t audio_device;          // 0: no sound
    uint64_t next_frame_time;       // performance-counter value the next frame is due at
    _SDL_GameController* pads[2];   // slot 0 player 1, slot 1 player 2
};

extern sdl_state sdl;

constexpr int audio_buffer_frames = 1024;
constexpr uint32_t audio_queue_low = 6660;     // bytes, about 30 ms: top up with silence
constexpr uint32_t audio_queue_high = 26640;   // bytes, about 120 ms: drop the batch
constexpr int16_t stick_threshold = 12000;

int sdl_init(const char* title, int scale, int fullscreen);
bool sdl_frame(const uint32_t* frame, input_state* inputs);
void sdl_read_gamepad(_SDL_GameController* pad, uint8_t* player, uint8_t* start, uint8_t* coin,
                      uint8_t* select);
void sdl_queue_audio(const stereo_frame* frames, size_t n);
void sdl_shutdown();

// The rules behind the calls above, apart from SDL.
struct sdl_rect {
    int x, y, w, h;
};
// Where the picture goes in an output of w x h: all of it, or 4:3 letterboxed in fullscreen.
sdl_rect sdl_target_rect(int w, int h, int fullscreen);
// With q bytes queued: false to drop the batch; else the bytes of silence to queue first.
bool sdl_audio_plan(uint32_t queued, uint32_t* silence_bytes);
// Moves the deadline on by one frame period; the milliseconds to wait for it (0: none).
uint32_t sdl_pace(uint64_t* next_frame_time, uint64_t now, uint64_t frequency);
