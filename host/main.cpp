// Program entry: finds the ROM directory when none is given and starts the runtime.
#include <cstdlib>

#include "host/game_descriptor.h"
#include "host/options.h"
#include "host/runtime.h"
#include "translated/routine.h"

// Copies the arguments, appends --rom-path with the directory if find_rom_dir reports one, and
// passes them to runtime_main with the game's descriptor and entry table.
int main(int argc, char** argv) {
    static char rom_dir[4096];
    int found = find_rom_dir(argc, argv, rom_dir, sizeof rom_dir);
    // Three extra slots hold the option, its value and the closing nullptr: argc 1 gives room for
    // 4.
    char** args = static_cast<char**>(malloc((size_t(argc) + 3) * sizeof(char*)));
    if (!args) return 1;
    int count = 0;
    for (; count < argc; count++) args[count] = argv[count];
    if (found) {
        static char rom_path_option[] = "--rom-path";
        args[count++] = rom_path_option;
        args[count++] = rom_dir;
    }
    args[count] = nullptr;
    runtime_expect_fingerprint(entry_table_fingerprint);
    int status = runtime_main(count, args, &swc12_descriptor, entry_table, entry_table_count);
    free(args);
    return status;
}
