// The form of a translated routine and the entry table that maps guest addresses to them.
#pragma once

#include <cstdint>

using recompiled_routine = void();

struct entry_point {
    uint32_t address;   // even guest address
    uint32_t zero;
    recompiled_routine* routine;
};

extern const entry_point entry_table[];
extern const uint64_t entry_table_count;
