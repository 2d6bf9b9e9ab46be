// Input script lines:   "100 start"        frames 100-105 (a frame and the five after it)
//                       "100-200 a+b"      frames 100-200 inclusive
//                       "# ..."            comment, also after an item
#include "host/input_script.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "host/rom_loader.h"

input_script_item* script_items;
int script_item_count;

constexpr int single_frame_span = 5;   // a single frame covers itself and the five after it

// Kind 1: player 1 bits, kind 2: player 2 bits, the others set one byte of input_state.
struct script_button {
    const char* name;
    int kind;
    uint8_t bits;
};

static const script_button script_buttons[] = {
    {"up", 1, 0x01},   {"down", 1, 0x02},   {"left", 1, 0x04},   {"right", 1, 0x08},
    {"a", 1, 0x10},    {"b", 1, 0x20},      {"c", 1, 0x40},      {"d", 1, 0x80},
    {"p2up", 2, 0x01}, {"p2down", 2, 0x02}, {"p2left", 2, 0x04}, {"p2right", 2, 0x08},
    {"p2a", 2, 0x10},  {"p2b", 2, 0x20},    {"p2c", 2, 0x40},    {"p2d", 2, 0x80},
    {"start", 3, 0},   {"start2", 4, 0},    {"select", 5, 0},    {"coin", 6, 0},
    {"coin2", 7, 0},   {"service", 8, 0},   {"test", 9, 0},
};

static void press(input_state* s, const script_button& b) {
    switch (b.kind) {
    case 1: s->p1 |= b.bits; break;
    case 2: s->p2 |= b.bits; break;
    case 3: s->start = 1; break;
    case 4: s->start2 = 1; break;
    case 5: s->select = 1; break;
    case 6: s->coin = 1; break;
    case 7: s->coin2 = 1; break;
    case 8: s->service = 1; break;
    case 9: s->test = 1; break;
    }
}

// Frames are counted in 32 bits: a number beyond that range stands at its end, so a frame
// that never comes stays out of reach instead of wrapping round onto the first frames.
static int32_t frame_number(long n) {
    return n < INT32_MIN ? INT32_MIN : n > INT32_MAX ? INT32_MAX : int32_t(n);
}

static const script_button* find_button(const char* name) {
    for (const auto& b : script_buttons)
        if (!strcmp(b.name, name)) return &b;
    return nullptr;
}

int load_input_script(const char* path) {
    FILE* f = fopen(path, "r");
    if (!f) {
        fprintf(stderr, "error: cannot open %s\n", path);
        return -1;
    }
    char line[256];
    int line_number = 0;
    while (fgets(line, sizeof line, f)) {
        line_number++;
        if (char* hash = strchr(line, '#')) *hash = '\0';
        long first = 0, last = 0;
        char buttons[200];
        input_script_item item = {};
        if (sscanf(line, "%ld-%ld %199s", &first, &last, buttons) == 3) {
            item.first = frame_number(first);
            item.last = frame_number(last);
        } else if (sscanf(line, "%ld %199s", &first, buttons) == 2) {
            item.first = frame_number(first);
            item.last = item.first > INT32_MAX - single_frame_span ? INT32_MAX
                                                                   : item.first + single_frame_span;
        } else {
            continue;
        }
        char* save = nullptr;
        for (char* part = strtok_r(buttons, "+", &save); part;
             part = strtok_r(nullptr, "+", &save)) {
            const script_button* b = find_button(part);
            if (!b) {
                fprintf(stderr, "%s:%d: unknown button '%s'\n", path, line_number, part);
                fclose(f);
                return -1;
            }
            press(&item.inputs, *b);
        }
        script_items = static_cast<input_script_item*>(
            host_realloc(script_items, size_t(script_item_count + 1) * sizeof *script_items));
        script_items[script_item_count++] = item;
    }
    // A read that failed (a folder opens, but gives no lines) is no script at all.
    bool failed = ferror(f);
    fclose(f);
    if (failed) {
        fprintf(stderr, "error: cannot open %s\n", path);
        return -1;
    }
    return 0;
}

void input_script_apply(int64_t frame, input_state* s) {
    for (int i = 0; i < script_item_count; i++) {
        const input_script_item& it = script_items[i];
        if (frame < it.first || frame > it.last) continue;
        s->p1 |= it.inputs.p1;
        s->p2 |= it.inputs.p2;
        s->start |= it.inputs.start;
        s->start2 |= it.inputs.start2;
        s->select |= it.inputs.select;
        s->coin |= it.inputs.coin;
        s->coin2 |= it.inputs.coin2;
        s->service |= it.inputs.service;
        s->test |= it.inputs.test;
    }
}
