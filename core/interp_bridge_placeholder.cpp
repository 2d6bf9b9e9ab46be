// Placeholder until the interpreter bridge lands.
#include "core/interp_bridge.h"

int interp_active = 0;
int replaying = 0;
void interp_sync_to() {}
void interp_sync_from() {}
void interp_enter_stop() {}
void interp_clear_stop() {}
int interp_is_stopped() { return 0; }
