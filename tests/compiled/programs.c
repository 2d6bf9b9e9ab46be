/* The list of programs, in the order the guest stores their results, and the two helpers
   every program uses to make its data and sum up what it computed. */
#include "corpus.h"

const struct corpus_program corpus_programs[] = {
    {"sort_insertion", corpus_sort_insertion},
    {"sort_quick", corpus_sort_quick},
    {"sort_heap", corpus_sort_heap},
    {"crc32", corpus_crc32},
    {"crc16", corpus_crc16},
    {"adler32", corpus_adler32},
    {"fixed_point", corpus_fixed_point},
    {"format", corpus_format},
    {"bytecode", corpus_bytecode},
    {"function_pointers", corpus_function_pointers},
    {"muldiv32", corpus_muldiv32},
    {"muldiv64", corpus_muldiv64},
    {"serialise", corpus_serialise},
    {"strings", corpus_strings},
};
const int corpus_program_count = sizeof corpus_programs / sizeof corpus_programs[0];

/* Rotate, exclusive-or and add: no multiply, so a hash does not lean on the helpers it checks. */
uint32_t corpus_mix(uint32_t hash, uint32_t value) {
    hash = (hash << 5 | hash >> 27) ^ value;
    return hash + 0x9E3779B9u;
}

/* Xorshift32: shifts and exclusive-ors only. The state must not be 0. */
uint32_t corpus_random(uint32_t *state) {
    uint32_t x = *state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    *state = x;
    return x;
}
