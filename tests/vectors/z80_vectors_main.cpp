// z80_vectors DIR [--skip K] [--count N]: runs the Z80 test vectors of a folder.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/vectors/z80_vector_runner.h"

namespace {
void usage() { fprintf(stderr, "usage: z80_vectors DIR [--skip K] [--count N]\n"); }

bool parse_count(const char* s, long& out) {
    // The value counts only if the text is not empty, is used up to its end and is not negative:
    // "12x" stops at the x and is refused.
    char* end;
    out = strtol(s, &end, 10);
    return *s && !*end && out >= 0;
}
}   // namespace

int main(int argc, char** argv) {
    const char* dir = nullptr;
    // A negative count means no limit; parse_count refuses negatives, so only this default gives
    // it.
    long skip = 0, count = -1;
    for (int i = 1; i < argc; i++) {
        // An option without a value after it falls through to the usage message.
        if ((!strcmp(argv[i], "--skip") || !strcmp(argv[i], "--count")) && i + 1 < argc) {
            long v;
            if (!parse_count(argv[i + 1], v)) {
                fprintf(stderr, "error: %s wants a count, not \"%s\"\n", argv[i], argv[i + 1]);
                return 2;
            }
            (argv[i][2] == 's' ? skip : count) = v;
            i++;
        } else if (argv[i][0] != '-' && !dir) {
            dir = argv[i];
        } else {
            usage();
            return 2;
        }
    }
    if (!dir) {
        usage();
        return 2;
    }
    z80_vector_totals totals;
    bool read = z80_run_vectors(dir, skip, count, stdout, totals);
    // Status 1 covers failed tests and unreadable files; 2 is kept for a wrong command line.
    return read && totals.failed == 0 ? 0 : 1;
}
