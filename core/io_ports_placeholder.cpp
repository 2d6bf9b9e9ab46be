// Placeholder until the I/O ports land: the whole range answers as open bus.
#include "core/io_ports.h"

void io_init(int) {}
void io_set_input(const input_state*) {}
uint8_t io_read8(uint32_t) { return 0xFF; }
void io_write8(uint32_t, uint8_t) {}
uint64_t rtc_local_time() { return 0; }
