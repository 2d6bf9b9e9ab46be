// ym_reference DIR [--roms ROMDIR] [--case TEXT] [--write OUTDIR]: replays every register
// stream of a folder on our YM2610 and compares the output with the reference WAV of each.
#include <cstdio>
#include <cstring>

#include "tests/ym_reference/ym_reference_runner.h"

namespace {
void usage() {
    fprintf(stderr, "usage: ym_reference DIR [--roms ROMDIR] [--case TEXT] [--write OUTDIR]\n");
}
}   // namespace

int main(int argc, char** argv) {
    const char* dir = nullptr;
    std::string roms = HALVORN_ROM_DIR, filter, write_dir;
    for (int i = 1; i < argc; i++) {
        std::string* value = !strcmp(argv[i], "--roms")    ? &roms
                             : !strcmp(argv[i], "--case")  ? &filter
                             : !strcmp(argv[i], "--write") ? &write_dir
                                                           : nullptr;
        if (value && i + 1 < argc) {
            *value = argv[++i];
        } else if (!value && argv[i][0] != '-' && !dir) {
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
    std::vector<ym_case_result> results;
    if (!ym_run_reference(dir, roms, filter, write_dir, stdout, results)) return 2;
    for (const ym_case_result& r : results)
        if (!r.passed) return 1;
    return 0;
}
