// What the dispatcher calls: a translated routine, and the rows of the table that maps guest
// entry addresses to routines.
#pragma once

#include <cstdint>

using recompiled_routine = void();

struct entry_point {
    uint32_t address;   // even guest address
    uint32_t zero;
    recompiled_routine* routine;
};
