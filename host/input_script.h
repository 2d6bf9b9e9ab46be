// The input script: frame ranges and the buttons they press, read once at start-up.
#pragma once

#include <cstdint>

#include "machine/input_state.h"

struct input_script_item {
    int32_t first;   // first frame covered
    int32_t last;    // last frame covered, inclusive
    input_state inputs;
};

extern input_script_item* script_items;
extern int script_item_count;

// 0 with script_items filled; -1 after printing why.
int load_input_script(const char* path);
// ORs every item that covers frame j into state; the second select byte is never touched.
void input_script_apply(int64_t frame, input_state* state);
