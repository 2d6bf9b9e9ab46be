// The Z80's I/O ports (the low 4 bits of the port number decide).
//
//  port  in                                    out
//   0    command latch (clears the NMI wait)   clears the command latch
//   4    timer flags (busy reads 0)            chip bank 0 register number
//   5    mirror of the selected bank 0 reg     chip bank 0 register data
//   6    chip ADPCM end flags                  chip bank 1 register number
//   7    0                                     chip bank 1 register data
//   8    select the 2 KB window  ($800 units)  NMI enable: $08 enables, $18 disables
//   9    select the 4 KB window  ($1000)       -
//  10    select the 8 KB window  ($2000)       -
//  11    select the 16 KB window ($4000)       -
//  12    0                                     reply latch
//  others read 0, writes ignored
//
// A bank select takes its bank number from A8-A15 of the IN cycle, the port's upper byte: A for
// IN A,(n), B for the (C) forms.
#include "sound/sound_processor.h"
#include "sound/sound_state.h"
#include "sound/ym.h"

namespace {
constexpr uint8_t ym_reg_timer_control = 0x27;
constexpr uint8_t port_nmi_disable_bit = 0x10;

// The bank number an IN put on the upper address lines.
uint8_t in_upper_byte(uint16_t port) { return uint8_t(port >> 8); }
}   // namespace

uint8_t z80_port_in(z80_state*, uint16_t port) {
    switch (port & 15) {
    case 0:
        nmi_pending = 0;
        sound_update_nmi();
        return sound_cmd;
    case 4: ym_sync_timers(); return ym_mirror.timer_flags;
    case 5: ym_sync_timers(); return ym_mirror.regs[0][ym_mirror.addr_latch[0]];
    case 6:
        ym_sync_timers();
        sound_fill_ring();
        return ym_read(2);
    case 7: ym_sync_timers(); return 0;
    case 8:
    case 9:
    case 10:
    case 11: {
        int bank = port & 3;
        z80_bank[bank] = in_upper_byte(port) * z80_window_size(bank);
        return 0;
    }
    default: return 0;
    }
}

void z80_port_out(z80_state*, uint16_t port, uint8_t value) {
    switch (port & 15) {
    case 0: sound_cmd = 0; break;
    case 4:
    case 5:
    case 6:
    case 7: {
        ym_sync_timers();
        int bank = (port & 3) >> 1;
        if ((port & 1) == 0) {
            ym_mirror.addr_latch[bank] = value;
        } else {
            uint8_t reg = ym_mirror.addr_latch[bank];
            ym_mirror.regs[bank][reg] = value;
            if (bank == 0 && reg == ym_reg_timer_control) ym_timer_control(value);
        }
        // Samples up to now are made with the chip as it was before this write.
        sound_fill_ring();
        ym_write(port & 3, value);
        break;
    }
    case 8:
        nmi_enabled = (port & port_nmi_disable_bit) == 0;
        sound_update_nmi();
        break;
    case 12: sound_reply = value; break;
    default: break;
    }
}
