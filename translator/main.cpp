// halvorn_translate: makes the translated routines and the entry table for a ROM set.
//
//   halvorn_translate --rom-path DIR [--bios-path DIR] [--bios FILE] [--entries LIST]...
//                     --out DIR [--name NAME] [--single]
//   halvorn_translate --program FILE [--entries LIST]... --out DIR [--name NAME]
//
// Entries come from the vectors of the system ROM and of the game, from the lists (one hex
// guest address per line, as --dump-misses writes them) and from everything the code shows.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/bus.h"
#include "host/game_descriptor.h"
#include "host/rom_loader.h"
#include "translated/fingerprint.h"
#include "translator/code_image.h"
#include "translator/flow.h"
#include "translator/units.h"

namespace {

constexpr uint32_t first_vector = 1;   // the reset PC; vector 0 is the stack pointer
constexpr uint32_t last_vector = 63;
constexpr size_t list_line_size = 256;
// Vectors that point into a vector table ($000000-$0003FF of either table) are unused ones.

const char* usage =
    "usage: halvorn_translate --rom-path DIR [--bios-path DIR] [--bios FILE] "
    "[--entries LIST]... --out DIR [--name NAME] [--single]\n"
    "       halvorn_translate --program FILE [--entries LIST]... --out DIR [--name NAME]\n";

struct options {
    const char* rom_path = nullptr;
    const char* bios_path = nullptr;
    const char* bios = "sysprog-a.bin";
    const char* out = nullptr;
    const char* program = nullptr;   // a flat image at $000000 in place of a ROM set
    std::string name;
    bool single = false;
    std::vector<const char*> lists;
};

bool parse(int argc, char** argv, options& o) {
    for (int k = 1; k < argc; k++) {
        std::string a = argv[k];
        bool has_value = k + 1 < argc;
        if (a == "--single") o.single = true;
        else if (a == "--rom-path" && has_value) o.rom_path = argv[++k];
        else if (a == "--bios-path" && has_value) o.bios_path = argv[++k];
        else if (a == "--bios" && has_value) o.bios = argv[++k];
        else if (a == "--out" && has_value) o.out = argv[++k];
        else if (a == "--program" && has_value) o.program = argv[++k];
        else if (a == "--name" && has_value) o.name = argv[++k];
        else if (a == "--entries" && has_value) o.lists.push_back(argv[++k]);
        else {
            fprintf(stderr, "error: unknown option or missing value: %s\n%s", a.c_str(), usage);
            return false;
        }
    }
    if ((!o.rom_path && !o.program) || !o.out) {
        fputs(usage, stderr);
        return false;
    }
    if (!o.bios_path) o.bios_path = o.rom_path;
    return true;
}

// A flat guest program for $000000 (a test fixture or a benchmark), padded with $FF to the
// program ROM's megabyte, with an empty system ROM beside it.
bool load_flat_program(const char* path, uint8_t** program, uint8_t** system,
                       uint64_t* system_size) {
    FILE* f = fopen(path, "rb");
    if (!f) {
        fprintf(stderr, "error: cannot open %s\n", path);
        return false;
    }
    *program = static_cast<uint8_t*>(host_alloc(swc12_descriptor.program_rom_size));
    memset(*program, 0xFF, swc12_descriptor.program_rom_size);
    size_t n = fread(*program, 1, swc12_descriptor.program_rom_size, f);
    bool whole = fgetc(f) == EOF && !ferror(f);
    fclose(f);
    if (n == 0 || !whole) {
        fprintf(stderr, "error: %s is empty or larger than the program ROM's %u bytes\n", path,
                swc12_descriptor.program_rom_size);
        return false;
    }
    *system_size = system_rom_span;
    *system = static_cast<uint8_t*>(host_alloc(system_rom_span));
    memset(*system, 0xFF, system_rom_span);
    return true;
}

uint32_t read_long(const code_image& image, uint32_t a) {
    uint16_t hi = 0, lo = 0;
    if (!image_word(image, a, &hi) || !image_word(image, a + 2, &lo)) return 1;   // odd: dropped
    return uint32_t(hi) << 16 | lo;
}

// The handlers and reset PCs of both vector tables that point at code.
void add_vectors(const code_image& image, std::set<uint32_t>& seeds) {
    for (uint32_t base : {0xC00000u, 0x000000u})
        for (uint32_t v = first_vector; v <= last_vector; v++) {
            uint32_t target = read_long(image, base + 4 * v);
            bool in_table = (target & 0xFFFC00) == 0 || (target & 0xF1FC00) == 0xC00000;
            if (!(target & 1) && (target >> 24) == 0 && !in_table &&
                image_region(target) != region_none)
                seeds.insert(target);
        }
}

// An entry list: one hex address per line. Lines that are no address, and addresses outside
// every code region, are reported by file and line and left out.
bool read_list(const char* path, std::set<uint32_t>& seeds) {
    FILE* f = fopen(path, "r");
    if (!f) {
        fprintf(stderr, "error: cannot open entry list %s\n", path);
        return false;
    }
    char line[list_line_size];
    int number = 0;
    while (fgets(line, sizeof line, f)) {
        number++;
        size_t n = strlen(line);
        bool whole = n > 0 && line[n - 1] == '\n';
        while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r' || line[n - 1] == ' '))
            line[--n] = 0;
        if (!whole && !feof(f)) {
            fprintf(stderr, "warning: %s:%d: line too long, left out\n", path, number);
            int c;
            while ((c = fgetc(f)) != EOF && c != '\n') {}
            continue;
        }
        if (n == 0) continue;
        char* end = nullptr;
        unsigned long v = strtoul(line, &end, 16);
        if (end == line || *end != 0 || n > 8 || line[0] == '-' || line[0] == '+') {
            fprintf(stderr, "warning: %s:%d: not a guest address: %s\n", path, number, line);
            continue;
        }
        if (v > 0xFFFFFF || (v & 1) || image_region(uint32_t(v)) == region_none) {
            fprintf(stderr,
                    "warning: %s:%d: $%lX is not an even address in the program, banked "
                    "or system ROM; left out\n",
                    path, number, v);
            continue;
        }
        seeds.insert(uint32_t(v));
    }
    fclose(f);
    return true;
}

}   // namespace

int main(int argc, char** argv) {
    auto started = std::chrono::steady_clock::now();
    options o;
    if (!parse(argc, argv, o)) return 2;

    uint8_t* program = nullptr;
    uint8_t* system = nullptr;
    uint64_t system_size = 0;
    if (o.program) {
        if (!load_flat_program(o.program, &program, &system, &system_size)) return 1;
    } else {
        program = load_program_rom(o.rom_path, &swc12_descriptor);
        system = read_rom_file(o.bios_path, o.bios, &system_size);
        if (!program || !system) {
            fprintf(stderr,
                    "error: missing ROM files in %s; see docs/running.md for the expected set\n",
                    o.rom_path);
            return 1;
        }
        if (system_size < system_rom_span) {
            fprintf(stderr, "error: %s is not a 128 KB system ROM\n", o.bios);
            return 1;
        }
        swap_bytes16(system, system_rom_span);
    }

    code_image image{program, swc12_descriptor.program_rom_size, system, system_size};
    // The bus serves the disassembly of the comments.
    machine_config config{program, swc12_descriptor.program_rom_size,      system,
                          1,       swc12_descriptor.bank_register_address, system_size};
    bus_init(&config);
    bus_select_vectors(0);

    std::set<uint32_t> seeds;
    add_vectors(image, seeds);
    for (const char* list : o.lists)
        if (!read_list(list, seeds)) return 1;

    insn_cache cache;
    cache.image = &image;
    translation_plan plan = plan_routines(cache, seeds, o.single);

    std::error_code made;
    std::filesystem::create_directories(o.out, made);
    if (made) {
        fprintf(stderr, "error: cannot make the folder %s: %s\n", o.out, made.message().c_str());
        return 1;
    }
    unit_options u;
    u.out_dir = o.out;
    u.name = o.name;
    u.fingerprint =
        translation_fingerprint(program, swc12_descriptor.program_rom_size, system, system_size);
    if (!write_units(cache, plan, u)) return 1;

    size_t insns = 0;
    for (const routine& r : plan.routines) insns += r.insns.size();
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    fprintf(stderr,
            "[translate] %zu entries, %zu routines, %zu guest instructions translated, %.0f ms\n",
            plan.entries.size(), plan.routines.size(), insns, ms);
    return 0;
}
