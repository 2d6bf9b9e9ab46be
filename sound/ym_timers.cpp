// The YM2610's timers A and B, run by the glue on the Z80's clock from the registers the Z80
// wrote. The chip runs at twice the Z80 clock; the periods below are in Z80 clocks.
//
//  $24  timer A high   xxxxxxxx  TA bits 9-2
//  $25  timer A low    ------xx  TA bits 1-0
//  $26  timer B        xxxxxxxx  TB
//  $27  timer control  --xxxxxx
//                      --x----- reset flag B
//                      ---x---- reset flag A
//                      ----x--- enable flag B
//                      -----x-- enable flag A
//                      ------x- load (run) B
//                      -------x load (run) A
#include <cstdint>

#include "sound/sound_processor.h"
#include "sound/sound_state.h"

ym_mirror_state ym_mirror;
int64_t timer_a_next = INT64_MAX;
int64_t timer_b_next = INT64_MAX;

namespace {
constexpr int64_t timer_a_clocks = 72;     // Z80 clocks per step of timer A
constexpr int64_t timer_b_clocks = 1152;   // and of timer B
constexpr uint8_t mode_load_a = 0x01, mode_load_b = 0x02;
constexpr uint8_t mode_flag_a = 0x04, mode_flag_b = 0x08;
constexpr uint8_t mode_reset_a = 0x10, mode_reset_b = 0x20;
constexpr uint8_t flag_a = 0x01, flag_b = 0x02;

int64_t timer_a_period() {
    unsigned ta = unsigned(ym_mirror.regs[0][0x24]) << 2 | (ym_mirror.regs[0][0x25] & 3);
    return timer_a_clocks * (1024 - ta);
}
int64_t timer_b_period() { return timer_b_clocks * (256 - ym_mirror.regs[0][0x26]); }
}   // namespace

void ym_sync_timers() {
    while (timer_a_next <= z80_time) {
        if (ym_mirror.last_mode & mode_flag_a) ym_mirror.timer_flags |= flag_a;
        timer_a_next += timer_a_period();
    }
    while (timer_b_next <= z80_time) {
        if (ym_mirror.last_mode & mode_flag_b) ym_mirror.timer_flags |= flag_b;
        timer_b_next += timer_b_period();
    }
}

// A load bit written as 1 while already 1 leaves the running timer alone.
void ym_timer_control(uint8_t v) {
    uint8_t old = ym_mirror.last_mode;
    if ((v & mode_load_a) && !(old & mode_load_a)) timer_a_next = z80_time + timer_a_period();
    if ((v & mode_load_b) && !(old & mode_load_b)) timer_b_next = z80_time + timer_b_period();
    if (!(v & mode_load_a)) timer_a_next = INT64_MAX;
    if (!(v & mode_load_b)) timer_b_next = INT64_MAX;
    if (v & mode_reset_a) ym_mirror.timer_flags &= uint8_t(~flag_a);
    if (v & mode_reset_b) ym_mirror.timer_flags &= uint8_t(~flag_b);
    ym_mirror.last_mode = v;
}
