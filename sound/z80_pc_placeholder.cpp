// Placeholder until the sound processor's glue lands: the Z80 has not run, its PC is 0.
#include "sound/sound_state.h"

uint16_t sound_z80_pc() { return 0; }
