// Control flow of guest code as the translator sees it: one decoded instruction per address,
// what follows it, the entries it makes known, and routines grown from their entries.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "platform/m68k/decoder.h"
#include "translator/code_image.h"

// How an instruction continues.
// clang-format off
enum insn_flow : uint8_t {
    flow_next,        // runs on at the next instruction
    flow_branch,      // BRA: only at its target
    flow_cond,        // Bcc, DBcc: at its target or the next instruction
    flow_exit,        // leaves the routine: JMP, RTS, RTE, RTR, an exception with no return
    flow_exit_resume, // leaves, and the guest comes back at the next instruction: BSR, JSR,
                      // TRAP, a status-register write
    flow_interpret,   // STOP and RESET: the routine ends before it, the interpreter runs it
};
// clang-format on

struct guest_insn {
    uint32_t pc = 0;
    m68k_decoded d;
    uint16_t w[5] = {};   // opcode and extension words
    uint32_t length = 2;
    insn_flow flow = flow_next;
    bool readable = true;   // false: the words run past the code; treated as an illegal word
    uint32_t target = 0;    // branch target or fixed jump/call target
    bool has_target = false;
    uint32_t next() const { return pc + length; }
    // The extension word k of the stream (1 = right after the opcode).
    uint32_t ext(unsigned k) const { return k < 5 ? w[k] : 0; }
};

// Decodes each address once.
struct insn_cache {
    const code_image* image = nullptr;
    std::map<uint32_t, guest_insn> at;
    const guest_insn& get(uint32_t pc);
};

// Whether a branch from `from` to `target` stays inside the routine: even, in code, and in the
// same region.
bool branch_held(uint32_t from, uint32_t target);

struct routine {
    uint32_t root;                   // the entry that grew it
    std::vector<uint32_t> entries;   // ascending
    std::vector<uint32_t> insns;     // instruction addresses it holds, ascending
};

struct translation_plan {
    std::set<uint32_t> entries;      // every entry, each in exactly one routine
    std::vector<routine> routines;   // in guest order of their lowest entry
    std::set<uint32_t> dropped;      // entries outside every code region
};

// Grows routines from the seed entries, adding every entry the code itself shows (call and
// fixed jump targets, return and resume addresses, budget-exit targets) until none is new.
// `single` makes one routine of one instruction per entry (no branch is followed).
translation_plan plan_routines(insn_cache& cache, const std::set<uint32_t>& seeds, bool single);
