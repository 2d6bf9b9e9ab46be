// The entry table of a program without translated routines: every address is interpreted.
#include "translated/routine.h"

const entry_point entry_table[1] = {{0, 0, nullptr}};
const uint64_t entry_table_count = 0;
const uint64_t entry_table_fingerprint = 0;
