// Finding the ROM directory when the command line names none.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/options.h"
#include "platform/os/os.h"

constexpr size_t exe_path_size = 4096;
constexpr size_t candidate_size = 4112;

// dir followed by tail, cut to the buffer.
static void join(char* out, size_t size, const char* dir, const char* tail) {
    size_t n = strnlen(dir, size - 1);
    memcpy(out, dir, n);
    size_t m = strnlen(tail, size - 1 - n);
    memcpy(out + n, tail, m);
    out[n + m] = '\0';
}

int probe_rom_dir(const char* dir) {
    if (!dir || !*dir) return 0;
    char path[candidate_size];
    join(path, sizeof path, dir, "/swc12-prog1.bin");
    // Only a regular file counts: a FIFO there would hold the start for ever.
    const char* kind = nullptr;
    FILE* f = os_open_regular_file(path, &kind);
    if (!f) return 0;
    fclose(f);
    return 1;
}

// Candidates in order: $SWC12_ROM_DIR, ./roms, roms beside the executable,
// $LOCALAPPDATA/SWC12/roms.
int find_rom_dir(int argc, char** argv, char* out, size_t size) {
    for (int i = 1; i < argc; i++)
        if (!strcmp(argv[i], "--rom-path")) return 0;

    const char* found = nullptr;
    char beside_exe[candidate_size];
    char app_data[candidate_size];
    const char* env_dir = getenv("SWC12_ROM_DIR");
    if (probe_rom_dir(env_dir)) {
        found = env_dir;
    } else if (probe_rom_dir("roms")) {
        found = "roms";
    } else {
        char exe_dir[exe_path_size];
        if (os_executable_dir(exe_dir, sizeof exe_dir) == 0) {
            join(beside_exe, sizeof beside_exe, exe_dir, "/roms");
            if (probe_rom_dir(beside_exe)) found = beside_exe;
        }
        const char* local = getenv("LOCALAPPDATA");
        if (!found && local && *local) {
            join(app_data, sizeof app_data, local, "/SWC12/roms");
            if (probe_rom_dir(app_data)) found = app_data;
        }
    }
    if (!found) return 0;
    snprintf(out, size, "%s", found);
    return 1;
}
