// Placeholder until the frame loop lands.
#include "core/cpu_state.h"
#include "host/frame_loop.h"

int64_t frame_start = 0;
int64_t watchdog_deadline = 0;
void watchdog_kick() { watchdog_deadline = cpu.cycles + watchdog_period; }
