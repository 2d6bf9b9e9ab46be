// The WAV file: PCM, 2 channels, 16-bit, 55,555 Hz; the sizes are filled in at close.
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
    put32(h + 24, wav_sample_rate);
    put32(h + 28, wav_sample_rate * frame_bytes);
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
    frontend.wav_data_bytes = 0;
    wav_write_header(frontend.wav_file, 0);
    return 0;
}
