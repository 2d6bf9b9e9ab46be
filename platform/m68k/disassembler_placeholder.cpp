// Placeholder until the disassembler lands.
#include <cstdio>

#include "platform/m68k/m68k.h"

uint32_t m68k_disassemble(char* text, uint32_t, uint32_t cpu_type) {
    if (cpu_type < 1 || cpu_type > 9) return 0;
    snprintf(text, 128, "dc.w ?");
    return 2;
}
