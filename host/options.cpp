// Option parsing and the usage text.
#include "host/options.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static const char usage_text[] =
    "usage: %s [options]\n"
    "  --rom-path DIR        game ROM files (default: roms)\n"
    "  --bios-path DIR       system ROM files (default: the ROM path)\n"
    "  --bios FILE           system ROM (default: sysprog-a.bin, KZQ Asia/Europe)\n"
    "  --headless            no window; run as fast as possible\n"
    "  --record FILE.mp4     pipe frames to ffmpeg\n"
    "  --frames N            stop after N frames\n"
    "  --screenshot N:FILE   save frame N as PNG (repeatable)\n"
    "  --input FILE          scripted input (see docs/running.md)\n"
    "  --interp              run everything in the interpreter\n"
    "  --verify              re-run every recompiled block in the interpreter and compare\n"
    "  --dump-misses FILE    write interpreted entry points for the recompiler\n"
    "  --scale N             window scale (default 3)\n"
    "  --fullscreen          fullscreen, 4:3 letterboxed\n"
    "  --wav FILE            write the audio to a WAV file\n"
    "  --mute                no sound from the window\n";

void print_usage(const char* program) { fprintf(stderr, usage_text, program); }

// A decimal number as atol reads it, held to the range of an int: a count too large for one
// stands at its end instead of wrapping round to some small or negative value.
static int int_value(const char* text) {
    long v = atol(text);
    return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : int(v);
}

static int usage_error(char** argv) {
    print_usage(argv[0]);
    return -1;
}

int parse_options(int argc, char** argv, runtime_options* o) {
    memset(o, 0, sizeof *o);
    o->rom_path = "roms";
    o->bios_file = "sysprog-a.bin";
    o->scale = 3;
    o->frames = -1;

    // Switches: the option name and the flag it sets.
    struct {
        const char* name;
        int* flag;
    } switches[] = {
        {"--headless", &o->headless},     {"--interp", &o->interp}, {"--verify", &o->verify},
        {"--fullscreen", &o->fullscreen}, {"--mute", &o->mute},
    };
    // Options with a path value: the name and the field it sets.
    // clang-format off
    struct { const char* name; const char** field; } paths[] = {
        {"--rom-path", &o->rom_path},       {"--bios-path", &o->bios_path},
        {"--bios", &o->bios_file},          {"--record", &o->record_path},
        {"--input", &o->input_path},        {"--dump-misses", &o->dump_misses_path},
        {"--wav", &o->wav_path},
    };
    // clang-format on

    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        if (!strcmp(arg, "--help") || !strcmp(arg, "-h")) {
            print_usage(argv[0]);
            exit(0);
        }
        bool done = false;
        for (auto& s : switches) {
            if (!strcmp(arg, s.name)) {
                *s.flag = 1;
                done = true;
            }
        }
        if (done) continue;
        // Every other option takes the next argument as its value, whatever it is.
        if (i + 1 >= argc) return usage_error(argv);
        const char* value = argv[i + 1];
        for (auto& p : paths) {
            if (!strcmp(arg, p.name)) {
                *p.field = value;
                done = true;
            }
        }
        if (!strcmp(arg, "--frames")) {
            o->frames = int_value(value);
            done = true;
        } else if (!strcmp(arg, "--scale")) {
            o->scale = int_value(value);
            done = true;
        } else if (!strcmp(arg, "--screenshot")) {
            const char* colon = strchr(value, ':');
            if (!colon || o->screenshot_count == max_screenshots) return usage_error(argv);
            o->screenshots[o->screenshot_count++] = {int_value(value), colon + 1};
            done = true;
        }
        if (!done) return usage_error(argv);
        i++;
    }
    if (!o->bios_path) o->bios_path = o->rom_path;
    return 0;
}
