// The form of a translated routine and the entry table that maps guest addresses to them.
#pragma once

#include <cstdint>

#include "core/routine.h"

// The program's table: made by the translator from the configured ROM set, or the empty one.
extern const entry_point entry_table[];
extern const uint64_t entry_table_count;
// The ROM bytes the table was made from (translated/fingerprint.h); 0 with no routines.
extern const uint64_t entry_table_fingerprint;
