// The bridge between cpu_state and the 68000 interpreter, and the memory functions the
// interpreter calls by name.
#pragma once

#include <cstdint>

extern int interp_active;
extern int replaying;

void interp_sync_to();
void interp_sync_from();
void interp_enter_stop();
void interp_clear_stop();
int interp_is_stopped();
