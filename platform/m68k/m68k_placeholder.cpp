// Placeholder until the interpreter lands: time passes, nothing runs.
#include "platform/m68k/m68k.h"

void m68k_init() {}
void m68k_set_cpu_type(unsigned) {}
int m68k_execute(int cycles) { return cycles; }
void m68k_end_timeslice() {}
void m68k_set_irq(unsigned) {}
uint32_t m68k_get_reg(void*, m68k_register) { return 0; }
void m68k_set_reg(m68k_register, uint32_t) {}
