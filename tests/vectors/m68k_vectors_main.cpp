// m68k_vectors DIR [--skip K] [--count N] [--cycles]: runs tests K..K+N-1 of every vector
// file in DIR through the 68000 interpreter and prints how many passed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/vectors/m68k_vector_runner.h"

namespace {

bool parse_count(const char* text, uint64_t& out) {
    char* end = nullptr;
    unsigned long long v = strtoull(text, &end, 10);
    if (!*text || *end || text[0] == '-') return false;
    out = v;
    return true;
}

int usage() {
    fprintf(stderr, "usage: m68k_vectors DIR [--skip K] [--count N] [--cycles]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const char* dir = nullptr;
    vector_options options;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--skip") || !strcmp(argv[i], "--count")) {
            if (i + 1 >= argc) return usage();
            uint64_t& target = argv[i][2] == 's' ? options.skip : options.count;
            if (!parse_count(argv[i + 1], target)) {
                fprintf(stderr, "m68k_vectors: %s needs a whole number, not \"%s\"\n", argv[i], argv[i + 1]);
                return 2;
            }
            i++;
        } else if (!strcmp(argv[i], "--cycles")) {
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
    vector_file_result total;
    total.file = "total";
    bool unreadable = false;
    for (const auto& path : files) {
        vector_file_result r = run_vector_file(path, options);
        printf("%s\n", format_vector_result(r).c_str());
        if (!r.error.empty()) unreadable = true;
        total.tests += r.tests;
        total.address_errors += r.address_errors;
        total.passed += r.passed;
        total.failed += r.failed;
        total.cycles_agree += r.cycles_agree;
        for (int k = 0; k < rule_count_; k++) total.by_rule[k] += r.by_rule[k];
    }
    printf("%s\n", format_vector_result(total).c_str());
    uint32_t compared = total.tests - total.address_errors;
    printf("cycle agreement: %.2f%%\n", compared ? 100.0 * total.cycles_agree / compared : 0.0);
    printf("%u passed, %u failed\n", total.passed, total.failed);
    return total.failed || unreadable ? 1 : 0;
}
