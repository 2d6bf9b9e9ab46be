// The video chip as the 68000 sees it: the video RAM port, the mode register, the timer that
// raises level 2, the vertical blank that raises level 1 and steps auto-animation, the
// interrupt acknowledge and the line counter.
//
// Write registers (address & $E):
//  $3C0000  address    xxxxxxxxxxxxxxxx video RAM word address
//  $3C0002  data       xxxxxxxxxxxxxxxx written at the address, which then steps by the modulo
//  $3C0004  modulo     xxxxxxxxxxxxxxxx address step after each data write
//  $3C0006  mode       xxxxxxxx-------- auto-animation speed (frames - 1)
//                      ------------x--- auto-animation stop
//                      --------xxxx---- timer control (enable, arm on reload, arm at vblank, repeat)
//  $3C0008  reload hi  xxxxxxxxxxxxxxxx timer reload bits 31-16
//  $3C000A  reload lo  xxxxxxxxxxxxxxxx timer reload bits 15-0; arms the timer when asked to
//  $3C000C  acknowledge -----xxx        bit 0 level 3, bit 1 level 2, bit 2 level 1
//  $3C000E  (none)
//
// Read registers (address & 6):
//  $3C0000/2  video RAM word at the address (the address does not move)
//  $3C0004    modulo
//  $3C0006    line counter  xxxxxxxxx------- raster line + $100 (lines 256-263 read $F8-$FF)
//                           -------------xxx auto-animation counter bits 2-0
#include <climits>

#include "core/cpu_state.h"
#include "core/exec.h"
#include "core/clock.h"
#include "video/video.h"
#include "video/video_state.h"

uint16_t vram[vram_words];
uint16_t vram_addr;
uint16_t vram_mod = 1;
uint8_t anim_speed;
uint8_t anim_timer;
uint8_t anim_stop;
uint8_t anim_counter;
uint8_t timer_ctrl;
uint32_t timer_reload;
int64_t timer_deadline = INT64_MAX;

namespace {

constexpr uint32_t reg_read_mask = 6;
constexpr uint32_t reg_write_mask = 0xE;

enum : uint32_t {
    reg_addr = 0,
    reg_data = 2,
    reg_mod = 4,
    reg_mode = 6,
    reg_reload_hi = 8,
    reg_reload_lo = 10,
    reg_ack = 12,
};

constexpr int line_counter_base = 256;   // line 0 reads as $100
constexpr int line_counter_top = 512;
constexpr int line_counter_wrap = 8;   // lines 256-263 read $F8-$FF

// The timer counts at half the 68000 clock and expires after reload + 1 counts.
void timer_arm(int64_t base) {
    if (timer_reload == timer_reload_never) {
        timer_deadline = INT64_MAX;
        return;
    }
    timer_deadline = base + 2 * int64_t(timer_reload) + 2;
    exec_lower_target(timer_deadline);
}

// The acknowledge bits run the other way round from irq_pending's.
void acknowledge(uint16_t v) {
    if (v & 1) irq_pending &= uint8_t(~irq_reset_bit);
    if (v & 2) irq_pending &= uint8_t(~irq_timer_bit);
    if (v & 4) irq_pending &= uint8_t(~irq_vblank_bit);
    exec_irq_changed();
}

uint16_t line_counter() {
    // Only the low bits of vc reach the register, so the sum is formed in 64 bits, where a
    // frame start far from the clock cannot overflow it.
    int64_t line = (cpu.cycles - frame_start) / cycles_per_line;
    int64_t vc = line + line_counter_base < line_counter_top ? line + line_counter_base
                                                             : line - line_counter_wrap;
    return uint16_t(((uint64_t(vc) << 7) & 0xFFFF) | (anim_counter & 7));
}

}   // namespace

uint16_t video_read_reg(uint32_t address) {
    switch (address & reg_read_mask) {
    case reg_mod: return vram_mod;
    case reg_mode: return line_counter();
    default: return vram[vram_map(vram_addr)];
    }
}

void video_write_reg(uint32_t address, uint16_t value) {
    switch (address & reg_write_mask) {
    case reg_addr: vram_addr = value; break;
    case reg_data:
        vram[vram_map(vram_addr)] = value;
        // The step keeps bit 15: each half of the address space wraps within itself.
        vram_addr = uint16_t(((vram_addr + vram_mod) & 0x7FFF) | (vram_addr & 0x8000));
        break;
    case reg_mod: vram_mod = value; break;
    case reg_mode:
        anim_speed = uint8_t(value >> 8);
        anim_stop = (value >> 3) & 1;
        timer_ctrl = value & 0xF0;
        break;
    case reg_reload_hi: timer_reload = uint32_t(value) << 16 | (timer_reload & 0xFFFF); break;
    case reg_reload_lo:
        timer_reload = (timer_reload & 0xFFFF0000) | value;
        if (timer_ctrl & timer_arm_on_reload) timer_arm(cpu.cycles);
        break;
    case reg_ack: acknowledge(value); break;
    default: break;
    }
}

void video_reset() {
    for (uint16_t& w : vram) w = 0;
    vram_addr = 0;
    vram_mod = 1;
    anim_speed = 0;
    anim_timer = 0;
    anim_stop = 0;
    anim_counter = 0;
    timer_ctrl = 0;
    timer_reload = 0;
    timer_deadline = INT64_MAX;
}

int64_t video_timer_deadline() { return timer_deadline; }

// Re-arming from the expired deadline, not from the time the expiry is served, keeps a
// repeating timer's period exact however late the run loop gets to it.
void video_timer_fire() {
    int64_t expired = timer_deadline;
    timer_deadline = INT64_MAX;
    if (timer_ctrl & timer_irq_enable) irq_pending |= irq_timer_bit;
    if (timer_ctrl & timer_auto_repeat) timer_arm(expired);
}

void video_vblank() {
    irq_pending |= irq_vblank_bit;
    if (!anim_stop) {
        if (anim_timer) {
            anim_timer--;
        } else {
            anim_timer = anim_speed;
            anim_counter++;
        }
    }
    if (timer_ctrl & timer_arm_at_vblank) timer_arm(cpu.cycles);
}
