// The front end between the frame loop and the outputs: recorder pipe, window, WAV file.
#include "host/frontend.h"

#include <cerrno>
#include <cstring>

#include "core/clock.h"
#include "host/sdl_window.h"
#include "video/video.h"

frontend_state frontend;

constexpr int raw_frame_bytes = screen_width * screen_height * 4;   // 286,720

int frontend_init(const char* title, int scale, int fullscreen, int headless,
                  const char* record_path) {
    frontend.headless = headless;
    frontend.record_path = record_path;
    if (record_path) {
        // The raw stream: 320x224 frames of B, G, R, 0xFF bytes at the machine's frame rate,
        // doubled with nearest-neighbour scaling and encoded as H.264 4:2:0.
        char size_arg[32], rate_arg[32], scale_arg[64];
        snprintf(size_arg, sizeof size_arg, "%dx%d", screen_width, screen_height);
        snprintf(rate_arg, sizeof rate_arg, "%.6f", frames_per_second);
        snprintf(scale_arg, sizeof scale_arg, "scale=%d:%d:flags=neighbor", record_width,
                 record_height);
        // clang-format off
        const char* argv[] = {"ffmpeg", "-loglevel", "error", "-y", "-f", "rawvideo",
                              "-pix_fmt", "bgra", "-s", size_arg, "-r", rate_arg,
                              "-i", "-", "-vf", scale_arg, "-c:v", "libx264",
                              "-pix_fmt", "yuv420p", "-crf", "18", record_path, nullptr};
        // clang-format on
        frontend.record_pipe = os_spawn_writer(argv, &frontend.recorder);
        if (!frontend.record_pipe) {
            fprintf(stderr, "error: cannot start ffmpeg for --record\n");
            return -1;
        }
    }
    if (headless) return 0;
    return sdl_init(title, scale, fullscreen);
}

// A recorder that has stopped taking frames gets no more; the run goes on and the loss is
// reported when the recording is closed.
static void record_frame(const uint32_t* frame) {
    if (frontend.record_frames_lost == 0 &&
        fwrite(frame, 1, raw_frame_bytes, frontend.record_pipe) == size_t(raw_frame_bytes)) {
        frontend.record_frames++;
        return;
    }
    if (frontend.record_frames_lost++ == 0) frontend.record_errno = errno;
}

// Closes the pipe and waits for ffmpeg to finish the file; 0, or -1 after a line that says why
// the file is not a whole recording.
static int record_close() {
    int stream_failed = 0;
    os_child_end end = os_close_writer(frontend.record_pipe, frontend.recorder, &stream_failed);
    frontend.record_pipe = nullptr;
    const char* path = frontend.record_path;
    if (end.signal) {
        fprintf(stderr,
                "error: ffmpeg for --record was ended by signal %d; %s is not a complete "
                "recording\n",
                end.signal, path);
    } else if (end.status != 0) {
        fprintf(stderr,
                "error: ffmpeg for --record exited with status %d; %s is not a complete "
                "recording\n",
                end.status, path);
    } else if (frontend.record_frames_lost || stream_failed) {
        int e = frontend.record_frames_lost ? frontend.record_errno : EPIPE;
        fprintf(stderr,
                "error: ffmpeg for --record stopped taking frames after %llu of %llu (%s); "
                "%s is not a complete recording\n",
                (unsigned long long)frontend.record_frames,
                (unsigned long long)(frontend.record_frames + frontend.record_frames_lost),
                strerror(e), path);
    } else {
        return 0;
    }
    return -1;
}

bool frontend_frame(const uint32_t* frame, input_state* inputs) {
    // The frame buffer's 0xFFRRGGBB words lie in memory as B, G, R, 0xFF: the stream as is.
    if (frame && frontend.record_pipe) record_frame(frame);
    if (frontend.headless) return true;
    return sdl_frame(frame, inputs);
}

void frontend_audio(const stereo_frame* frames, size_t n) {
    if (frontend.wav_file) wav_write_samples(frames, n);
    if (!frontend.headless && !frontend.mute) sdl_queue_audio(frames, n);
}

void frontend_mute() { frontend.mute = 1; }

int frontend_close() {
    int status = frontend.wav_failed ? -1 : 0;
    if (frontend.record_pipe && record_close() != 0) status = -1;
    if (frontend.wav_file && wav_close() != 0) status = -1;
    if (!frontend.headless) sdl_shutdown();
    return status;
}
