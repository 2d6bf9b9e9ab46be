// The sound processor's clocks and latches that the chip side reads.
#pragma once

#include <cstdint>

extern int64_t z80_time;   // Z80 clocks done; the Z80 runs at cycles / 3
extern uint8_t sound_cmd;
extern uint8_t sound_reply;
extern int use_system_sound_rom;
extern uint32_t z80_bank[4];
extern int audio_trace;
uint16_t sound_z80_pc();   // the Z80's program counter, for the trace lines
