// The vector tests translated at build time: one routine of one instruction per test, made by
// m68k_vectors_translate from the test's instruction words at its own address.
#pragma once

#include <cstdint>

#include "translated/routine.h"

struct translated_vector {
    const char* file;              // the vector file's name, without its folder
    uint32_t index;                // the test's number in the file
    const char* name;              // the test's name, so that a changed file shows
    recompiled_routine* routine;   // null: the instruction is not translated (STOP, RESET)
};

extern const translated_vector translated_vectors[];
extern const uint64_t translated_vectors_count;
// The tests chosen from each file: `skip` skipped, then up to `take`.
extern const uint64_t translated_vectors_skip;
extern const uint64_t translated_vectors_take;
