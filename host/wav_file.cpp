// The WAV file: PCM, 2 channels, 16-bit, 55,555 Hz; the sizes are filled in at close.
#include <cerrno>
#include <cstring>

#include "host/frontend.h"

static void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
static void put32(uint8_t* p, uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

//  0 "RIFF"  4 data+36  8 "WAVE"  12 "fmt "  16 16  20 1 (PCM)  22 channels  24 rate
//  28 bytes/s  32 bytes/frame  34 bits  36 "data"  40 data bytes
void wav_write_header(FILE* f, uint32_t data_bytes) {
    constexpr uint32_t frame_bytes = wav_channels * 2;
    uint8_t h[wav_header_size];
    memcpy(h, "RIFF", 4);
    put32(h + 4, data_bytes + 36);
    memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);
    put16(h + 22, wav_channels);
    put32(h + 24, sound_sample_rate);
    put32(h + 28, sound_sample_rate * frame_bytes);
    put16(h + 32, frame_bytes);
    put16(h + 34, 16);
    memcpy(h + 36, "data", 4);
    put32(h + 40, data_bytes);
    fwrite(h, 1, sizeof h, f);
}

int wav_open(const char* path) {
    frontend.wav_file = fopen(path, "wb");
    if (!frontend.wav_file) {
        fprintf(stderr, "error: cannot write %s\n", path);
        return -1;
    }
    frontend.wav_path = path;
    frontend.wav_failed = 0;
    frontend.wav_data_bytes = 0;
    wav_write_header(frontend.wav_file, 0);
    return 0;
}

// After a failed write the sound that did reach the file stays playable: the header is set
// to the whole sample frames on the disk. Overwriting the header needs no new room, so this
// works on a full disk too; where the file cannot be reopened or sought, nothing is done.
static void wav_state_what_was_written(const char* path) {
    FILE* f = fopen(path, "r+b");
    if (!f) return;
    long size = fseek(f, 0, SEEK_END) == 0 ? ftell(f) : -1;
    if (size >= wav_header_size && fseek(f, 0, SEEK_SET) == 0) {
        uint64_t data = uint64_t(size - wav_header_size) & ~uint64_t(wav_channels * 2 - 1);
        wav_write_header(f, uint32_t(data < wav_data_max ? data : wav_data_max));
    }
    fclose(f);
}

// A write error (a full disk, a device that takes nothing) closes the file at once; the
// frame loop then ends the run.
static void wav_fail(int error) {
    fprintf(stderr, "error: cannot write %s: %s\n", frontend.wav_path, strerror(error));
    fclose(frontend.wav_file);
    frontend.wav_file = nullptr;
    frontend.wav_failed = 1;
    wav_state_what_was_written(frontend.wav_path);
}

bool wav_write_samples(const stereo_frame* frames, size_t n) {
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
        if (fwrite(bytes, 4, chunk, frontend.wav_file) != chunk) {
            wav_fail(errno);
            return false;
        }
        done += chunk;
    }
    // The header's sizes stop at the largest a RIFF file can state (about 5.4 hours); the
    // samples after that are still written.
    uint64_t total = uint64_t(frontend.wav_data_bytes) + 4 * n;
    frontend.wav_data_bytes = uint32_t(total < wav_data_max ? total : wav_data_max);
    return true;
}

int wav_close() {
    FILE* f = frontend.wav_file;
    frontend.wav_file = nullptr;
    errno = 0;
    // The seek writes out what is still buffered, so a full disk shows here at the latest.
    bool ok = fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        wav_write_header(f, frontend.wav_data_bytes);
        ok = !ferror(f) && fflush(f) == 0;
    }
    int error = errno;
    if (fclose(f) != 0 && ok) ok = false, error = errno;
    if (ok) return 0;
    fprintf(stderr, "error: cannot write %s: %s\n", frontend.wav_path,
            strerror(error ? error : EIO));
    return -1;
}
