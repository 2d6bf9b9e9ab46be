// The frame loop line by line, running to a cycle target, the watchdog and the machine reset.
#include "machine/frame_loop.h"

#include "core/bus.h"
#include "core/cpu_state.h"
#include "core/exec.h"
#include "machine/io_ports.h"
#include "sound/sound.h"
#include "video/palette.h"
#include "video/video.h"

int64_t watchdog_deadline;
int64_t watchdog_last_reset = -1;

void watchdog_kick() { watchdog_deadline = cpu.cycles + watchdog_period; }

void machine_reset() {
    irq_pending = irq_reset_bit;   // pending levels 1 and 2 are dropped
    bus_reset();
    video_reset();
    palette_select_bank(0);
    video_select_system_fix(1);
    sound_select_system_rom(1);
    sound_reset();
    cpu_reset();
    watchdog_deadline = cpu.cycles + watchdog_period;
}

void run_until(int64_t target) {
    if (cpu.cycles >= target) return;
    do {
        int64_t t = target;
        if (video_timer_deadline() < t) t = video_timer_deadline();
        if (watchdog_deadline < t) t = watchdog_deadline;
        if (t > cpu.cycles) exec_run(t);
        // The timer first: a reset due at the same moment then drops its request.
        if (cpu.cycles >= video_timer_deadline()) video_timer_fire();
        if (cpu.cycles >= watchdog_deadline) {
            watchdog_last_reset = cpu.cycles;
            machine_reset();
        }
    } while (cpu.cycles < target);
}

void run_frame(const input_state* inputs) {
    io_set_input(inputs);
    int64_t f = frame_start;
    for (int k = 0; k < lines_per_frame; k++) {
        run_until(f + cycles_per_line * k);
        if (k >= first_drawn_line && k < first_drawn_line + screen_height) {
            int y = k - first_drawn_line;
            video_draw_line(y, frame_buffer + y * screen_width);
        }
        if (k == vblank_line) {
            run_until(f + vblank_line * cycles_per_line + vblank_offset);
            video_vblank();
        }
    }
    // The frame start moves before the rest of line 263 runs: video's line counter already
    // counts from the new frame there.
    frame_start = f + cycles_per_frame;
    run_until(frame_start);
}
