// C++ for one guest instruction inside a routine: its counter additions, effective addresses,
// accesses, result and flags, and the way it continues or leaves.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "translator/flow.h"

// What the instructions of one routine share as they are translated.
//
// Counter runs: a straight run of instructions that is entered only at its first one adds the
// cycles and the count of the whole run there, once. Wherever an instruction of the run leaves
// or calls out (a missing page, an exception), the run's later instructions are taken back out
// of the counters first, so that what the outside sees counts exactly the instructions begun.
//
// Cold block: every access whose page is missing goes, with its address and value in the
// routine's `ca` and `cv`, to the routine's one cold block (C_mem), which stores the guest
// state, calls the fallback and comes back at the access's return point R_k.
// Where an instruction stands in its routine's counter runs.
struct insn_place {
    bool from_previous = false;   // reached only by running on from the instruction emitted before
    bool run_member = false;      // the instruction belongs to a counter run
    bool run_head = false;        // ... and opens it
    int run_cycles = 0, run_insns = 0;       // the whole run's
    int after_cycles = 0, after_insns = 0;   // the run's instructions after this one
};

struct emit_state {
    int returns = 0;           // return points R_0 .. R_{returns - 1}
    bool uses_cold = false;    // something goes to C_mem
    bool uses_leave = false;   // something goes to X_leave
    insn_place place;          // of the instruction being emitted
    // The operands of the compare just emitted (size 0: none), for a branch on its condition.
    int compare_size = 0;
    bool compare_set = false;   // by the instruction being emitted
    std::string compare_source, compare_destination;
};

// The label of the instruction at pc inside its routine.
std::string emit_label(uint32_t pc);

// Appends the translation of `i` to `out`. `held` says whether the routine holds the
// instruction at an address (so a branch there is a native jump); `text` is its disassembly.
void emit_insn(std::string& out, const guest_insn& i, const std::function<bool(uint32_t)>& held,
               const char* text, emit_state& state);

// A leave with pc = `target` (a statement).
std::string emit_leave(uint32_t target, emit_state& state);

// The cost in cycles that the translation of `i` adds, where it is the same on every path:
// every instruction but Bcc, DBcc and TRAPV (-1), and the fixed part of a register-count
// shift. STOP and RESET, which the routine leaves before, cost nothing (-1).
int insn_cost(const guest_insn& i);
