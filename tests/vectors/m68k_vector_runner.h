// Runs the published single-instruction 68000 test vectors through the interpreter.
//
// File format (little-endian): u32 magic, u32 test count, then per test a record of
// name, initial state, final state and bus log. The initial state's PC is 4 past the
// instruction (the prefetch address); the final PC likewise.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Differences the interpreter makes on purpose: where translated code fixes a flag that the
// processor leaves undefined, the interpreter follows translated code, because verification
// compares the two.
enum vector_rule {
    rule_division_overflow_nz,  // DIVU/DIVS overflow keeps N and Z
    rule_chk_flags,             // CHK sets Z from Dn, clears V and C, keeps N within bounds
    rule_zero_divide_nzv,       // a zero divisor keeps N, Z and V (C is cleared)
    rule_bcd_v,                 // ABCD: V = N; SBCD: V = N unless the low digit borrowed
    rule_count_,
};
const char* vector_rule_name(vector_rule rule);

struct vector_file_result {
    std::string file;
    uint32_t tests = 0;            // tests run (skip/count applied)
    uint32_t address_errors = 0;   // skipped: the real processor raised an address error
    uint32_t passed = 0;           // state (registers, SR, PC, memory) as recorded
    uint32_t by_rule[rule_count_] = {};
    uint32_t failed = 0;
    uint32_t cycles_agree = 0;     // of the tests compared (tests - address_errors)
    std::vector<std::string> failures;  // names and what differed, the first few
    std::string error;             // the file could not be read
};

struct vector_options {
    uint64_t skip = 0;
    uint64_t count = UINT64_MAX;
    unsigned failures_kept = 8;
    bool list_cycle_mismatches = false;  // also list tests whose cycle count differs
};

// Run one vector file. Sets up page tables with 16 MB of plain RAM for the duration of the
// run and restores the previous tables afterwards.
vector_file_result run_vector_file(const std::string& path, const vector_options& options);

// The vector files of a folder (.bin and .json.bin), sorted.
std::vector<std::string> vector_files(const std::string& dir);

// One line per file, as the command-line runner prints it.
std::string format_vector_result(const vector_file_result& r);
