// C++ for one guest instruction inside a routine: its counter additions, effective addresses,
// accesses, result and flags, and the way it continues or leaves.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "translator/flow.h"

// The label of the instruction at pc inside its routine.
std::string emit_label(uint32_t pc);

// Appends the translation of `i` to `out`. `held` says whether the routine holds the
// instruction at an address (so a branch there is a native jump); `text` is its disassembly.
void emit_insn(std::string& out, const guest_insn& i, const std::function<bool(uint32_t)>& held,
               const char* text);

// The cost in cycles that the translation of `i` adds on the path it takes, where it does not
// depend on the run: every instruction but the branches, DBcc and register-count shifts
// (whose fixed part is returned). Used by the translation and by its tests.
int insn_cost(const guest_insn& i);
