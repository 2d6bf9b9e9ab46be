// Placeholder until verification lands: a routine runs as a plain call.
#include "core/verify.h"

int verify_enabled = 0;
uint64_t verify_blocks_checked = 0;
uint64_t verify_mismatches = 0;
void verify_block(recompiled_routine* routine) { routine(); }
uint32_t verify_replay_read(uint32_t, uint32_t) { return 0; }
void verify_replay_write(uint32_t, uint32_t, uint32_t) {}
