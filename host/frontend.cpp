// The front end between the frame loop and the outputs: recorder pipe, window, WAV file.
#include "host/frontend.h"

#include "host/sdl_window.h"
#include "video/video.h"

frontend_state frontend;

constexpr int raw_frame_bytes = screen_width * screen_height * 4;   // 286,720

int frontend_init(const char* title, int scale, int fullscreen, int headless,
                  const char* record_path) {
    frontend.headless = headless;
    if (record_path) {
        // The raw stream: 320x224 frames of B, G, R, 0xFF bytes at the machine's frame rate,
        // doubled with nearest-neighbour scaling and encoded as H.264 4:2:0.
        char size_arg[32], scale_arg[64];
        snprintf(size_arg, sizeof size_arg, "%dx%d", screen_width, screen_height);
        snprintf(scale_arg, sizeof scale_arg, "scale=%d:%d:flags=neighbor", record_width,
                 record_height);
        const char* argv[] = {"ffmpeg", "-loglevel", "error", "-y", "-f", "rawvideo",
                              "-pix_fmt", "bgra", "-s", size_arg, "-r", "59.185606",
                              "-i", "-", "-vf", scale_arg, "-c:v", "libx264",
                              "-pix_fmt", "yuv420p", "-crf", "18", record_path, nullptr};
        frontend.record_pipe = os_spawn_writer(argv, &frontend.recorder);
        if (!frontend.record_pipe) {
            fprintf(stderr, "error: cannot start ffmpeg for --record\n");
            return -1;
        }
    }
    if (headless) return 0;
    return sdl_init(title, scale, fullscreen);
}

bool frontend_frame(const uint32_t* frame, input_state* inputs) {
    // The frame buffer's 0xFFRRGGBB words lie in memory as B, G, R, 0xFF: the stream as is.
    if (frame && frontend.record_pipe) fwrite(frame, 1, raw_frame_bytes, frontend.record_pipe);
    if (frontend.headless) return true;
    return sdl_frame(frame, inputs);
}

void frontend_audio(const stereo_frame* frames, size_t n) {
    if (frontend.wav_file) {
        uint8_t bytes[4096 * 4];
        size_t done = 0;
        while (done < n) {
            size_t chunk = n - done < 4096 ? n - done : 4096;
            for (size_t i = 0; i < chunk; i++) {
                uint16_t l = uint16_t(frames[done + i].left), r = uint16_t(frames[done + i].right);
                bytes[4 * i] = uint8_t(l);
                bytes[4 * i + 1] = uint8_t(l >> 8);
                bytes[4 * i + 2] = uint8_t(r);
                bytes[4 * i + 3] = uint8_t(r >> 8);
            }
            fwrite(bytes, 4, chunk, frontend.wav_file);
            done += chunk;
        }
        // The header's sizes stop at the largest a RIFF file can state (about 5.4 hours);
        // the samples after that are still written.
        uint64_t total = uint64_t(frontend.wav_data_bytes) + 4 * n;
        frontend.wav_data_bytes = uint32_t(total < wav_data_max ? total : wav_data_max);
    }
    if (!frontend.headless && !frontend.mute) sdl_queue_audio(frames, n);
}

void frontend_mute() { frontend.mute = 1; }

void frontend_close() {
    if (frontend.record_pipe) {
        os_close_writer(frontend.record_pipe, frontend.recorder);
        frontend.record_pipe = nullptr;
    }
    if (frontend.wav_file) {
        fseek(frontend.wav_file, 0, SEEK_SET);
        wav_write_header(frontend.wav_file, frontend.wav_data_bytes);
        fclose(frontend.wav_file);
        frontend.wav_file = nullptr;
    }
    if (!frontend.headless) sdl_shutdown();
}
