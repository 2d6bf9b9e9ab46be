// Runs the published single-instruction Z80 vectors against our core: every .jsonl file (one
// test per line) and .json file (one array of tests) in a folder. Registers, flags, memory,
// port traffic and T-states must agree; the internal wz, p and q states are not compared
// (wz agreement is counted and reported on its own).
#pragma once

#include <cstdio>
#include <string>

struct z80_vector_totals {
    long passed = 0;
    long failed = 0;
    long wz_agree = 0;
    long files = 0;
};

// Runs at most `count` tests of each file (all when count < 0) after skipping its first
// `skip`. Prints one line per file, the first failures of each file, and the closing
// "N passed, N failed" line to `out`. False when the folder cannot be read or a file does not
// parse (reported on `out`).
bool z80_run_vectors(const std::string& dir, long skip, long count, FILE* out,
                     z80_vector_totals& totals);
