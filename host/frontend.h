// The front end: everything that leaves the machine. Pictures go to the recorder and the
// window, sound to the WAV file and the audio queue, screenshots to PNG files.
#pragma once

#include <cstdint>
#include <cstdio>

#include "machine/input_state.h"
#include "platform/os/os.h"
#include "sound/sound.h"

struct frontend_state {
    int headless;
    uint32_t wav_data_bytes;
    FILE* record_pipe;   // nullptr: not recording
    os_process recorder;
    FILE* wav_file;   // nullptr: no WAV file
    int mute;
    const char* record_path;
    uint64_t record_frames;        // frames the recorder took
    uint64_t record_frames_lost;   // frames it could no longer take
    int record_errno;              // why the first lost frame was lost
    const char* wav_path;
    int wav_failed;   // a write failed: the file is closed and the run is to end
};

extern frontend_state frontend;

constexpr int record_width = 640;   // the recording doubles the picture
constexpr int record_height = 448;
constexpr int wav_channels = 2;
constexpr int wav_header_size = 44;
constexpr uint32_t wav_data_max = 0xFFFFFFFFu - 36;   // the RIFF size field holds data + 36

int frontend_init(const char* title, int scale, int fullscreen, int headless,
                  const char* record_path);
// false when the user quit.
bool frontend_frame(const uint32_t* frame, input_state* inputs);
void frontend_audio(const stereo_frame* frames, size_t n);
void frontend_mute();
// 0, or -1 after an "error: " line for an output that was not written whole: the WAV file,
// or a recording whose recorder stopped taking frames or did not finish well.
int frontend_close();

int wav_open(const char* path);
void wav_write_header(FILE* f, uint32_t data_bytes);
// The samples as they lie in the file; false after the write failed, which closes the file
// with an "error: " line and sets wav_failed.
bool wav_write_samples(const stereo_frame* frames, size_t n);
// The header with the final sizes and the close: 0, or -1 after an "error: " line.
int wav_close();

// Pixels are 0xFFRRGGBB; 0 when written, -1 when the file cannot be created or a write or the
// close fails.
int write_png(const char* path, const uint32_t* pixels, int width, int height);
void png_write_chunk(FILE* f, const char type[4], const uint8_t* data, uint32_t length);
uint32_t crc32_update(uint32_t crc, const uint8_t* data, size_t length);
