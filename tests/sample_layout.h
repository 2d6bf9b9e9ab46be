// The sample ROMs' layout as their generator prints it: "name unit start end delta-N" a line,
// unit 'A' or 'B', the addresses in 256-byte steps.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct sample_place {
    std::string name;
    char unit;
    unsigned start, end, delta_n;
};

// Empty when the generator cannot be run.
inline std::vector<sample_place> sample_layout() {
    std::vector<sample_place> out;
    std::string cmd = "python3 " HALVORN_SOURCE_DIR "/roms/pcm/make_pcm.py --layout";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char name[64], unit;
    unsigned start, end, dn;
    while (fscanf(p, "%63s %c %x %x %x", name, &unit, &start, &end, &dn) == 5)
        out.push_back({name, unit, start, end, dn});
    pclose(p);
    return out;
}
