// The command line: ROM directory discovery, the option record and its parser.
#pragma once

#include <cstddef>

constexpr int max_screenshots = 64;

struct screenshot_request {
    int frame;          // saved after this frame, counted from 0
    const char* file;   // PNG path
};

// Strings point at the argument strings, which live for the whole run.
struct runtime_options {
    const char* rom_path;
    const char* bios_path;
    const char* record_path;
    const char* input_path;
    const char* dump_misses_path;
    const char* bios_file;
    const char* wav_path;
    int headless;
    int interp;
    int verify;
    int scale;
    int mute;
    int fullscreen;
    int frames;   // negative: no limit
    screenshot_request screenshots[max_screenshots];
    int screenshot_count;
};

// 0 on success; -1 after printing the usage text. --help and -h print it and exit with 0.
int parse_options(int argc, char** argv, runtime_options* out);
void print_usage(const char* program);

// 1 when dir/swc12-prog1.bin opens for reading.
int probe_rom_dir(const char* dir);
// 1 with the first candidate ROM directory copied to out; 0 when the command line names one
// (--rom-path) or no candidate holds the game.
int find_rom_dir(int argc, char** argv, char* out, size_t size);
