// The system I/O ports at $300000-$3FFFFF (but the video registers): inputs, watchdog,
// sound latches, calendar clock and the system latches.
#pragma once

#include <cstdint>

struct input_state;
struct os_time;

void io_init(int system_bit);
void io_set_input(const input_state* inputs);
uint8_t io_read8(uint32_t address);
void io_write8(uint32_t address, uint8_t value);

// The host's local time as the calendar clock's 48-bit BCD value.
uint64_t rtc_local_time();

// Where rtc_local_time takes the time from: os_local_time unless another source is set
// (a fixed clock for tests); nullptr restores the host's clock.
using rtc_time_source = int (*)(os_time* out);
void rtc_set_time_source(rtc_time_source source);
