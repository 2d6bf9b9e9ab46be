// The system I/O ports at $300000-$3FFFFF (but the video registers): inputs, watchdog,
// sound latches, calendar clock and the system latches.
#pragma once

#include <cstdint>

struct input_state;

void io_init(int system_bit);
void io_set_input(const input_state* inputs);
uint8_t io_read8(uint32_t address);
void io_write8(uint32_t address, uint8_t value);
uint64_t rtc_local_time();
