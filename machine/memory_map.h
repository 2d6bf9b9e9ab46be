// The board's devices behind the pages the page tables leave missing.
#pragma once

// Hands the bus the board's routing of its slow paths; part of start-up, after bus_init.
void machine_map_devices();
