// The form of a translated routine and the entry table that maps guest addresses to them.
#pragma once

#include <cstdint>

using recompiled_routine = void();

struct entry_point {
    uint32_t address;   // even guest address
    uint32_t zero;
    recompiled_routine* routine;
};

// The program's table: made by the translator from the configured ROM set, or the empty one.
extern const entry_point entry_table[];
extern const uint64_t entry_table_count;
// The ROM bytes the table was made from (translated/fingerprint.h); 0 with no routines.
extern const uint64_t entry_table_fingerprint;
