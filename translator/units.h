// The generated files: units of routines and the entry table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "translator/flow.h"

constexpr int unit_count = 16;

struct unit_options {
    std::string out_dir;
    std::string name;   // symbol prefix; empty for the program's own table
    uint64_t fingerprint = 0;
    int units = unit_count;
};

// The C++ of one routine, named `function`.
std::string routine_source(insn_cache& cache, const routine& r, const std::string& function);
// The function name of a routine.
std::string routine_function(const routine& r);

// What a generated unit holds before its routines: the includes, up to the opening of
// namespace `ns`.
std::string unit_prologue(const std::string& ns);
// Replaces a file only when what it would hold differs, so that the build recompiles only
// what changed. Returns false (with a message) when it cannot be written.
bool write_if_changed(const std::string& path, const std::string& text);

// Writes the units and the table; a file whose content is unchanged is left alone. Returns
// false when a file cannot be written (the message is printed).
bool write_units(insn_cache& cache, const translation_plan& plan, const unit_options& o);
