// Verification: a translated routine runs against a recorded bus, the interpreter replays it,
// and the two end states and access lists are compared.
#pragma once

#include <cstdint>

#include "translated/routine.h"

extern int verify_enabled;
extern uint64_t verify_blocks_checked;
extern uint64_t verify_mismatches;

void verify_block(recompiled_routine* routine);
uint32_t verify_replay_read(uint32_t address, uint32_t size);
void verify_replay_write(uint32_t address, uint32_t size, uint32_t value);
