// m68k_vectors DIR [--skip K] [--count N] [--cycles]: runs tests K..K+N-1 of every vector
// file in DIR through the 68000 interpreter and prints how many passed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/m68k/m68k.h"
#include "tests/vectors/m68k_vector_runner.h"

namespace {

int usage() {
    fprintf(stderr, "usage: m68k_vectors DIR [--skip K] [--count N] [--cycles]\n");
    return 2;
}

}   // namespace

int main(int argc, char** argv) {
    const char* dir = nullptr;
    vector_options options;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--skip") || !strcmp(argv[i], "--count")) {
            if (i + 1 >= argc) return usage();
            // The third character tells the two options apart: 's' in --skip, 'c' in --count. The
            // reference lets one parse and one error message serve both.
            uint64_t& target = argv[i][2] == 's' ? options.skip : options.count;
            if (!vector_parse_count(argv[i + 1], target)) {
                fprintf(stderr, "m68k_vectors: %s needs a whole number, not \"%s\"\n", argv[i],
                        argv[i + 1]);
                return 2;
            }
            // Steps over the value just read, which would otherwise be taken as DIR on the next
            // turn.
            i++;
        } else if (!strcmp(argv[i], "--cycles")) {
            // Mismatches are listed but do not fail a test, since cycles_decide stays false.
            options.list_cycle_mismatches = true;
        } else if (!dir && argv[i][0] != '-') {
            dir = argv[i];
        } else {
            return usage();
        }
    }
    if (!dir) return usage();
    auto files = vector_files(dir);
    if (files.empty()) {
        fprintf(stderr, "m68k_vectors: no .bin vector files in %s\n", dir);
        return 2;
    }
    // The interpreter executor expects the core initialised and the 68000 type chosen;
    // vector_report is handed only the executor, so both happen here first.
    m68k_init();
    m68k_set_cpu_type(M68K_CPU_TYPE_68000);
    return vector_report(files, options, m68k_vector_interpreter);
}
