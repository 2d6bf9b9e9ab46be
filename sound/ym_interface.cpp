// The YM2610's host object, the thin chip functions the Z80 ports call, and the sample ring.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "core/clock.h"
#include "core/cpu_state.h"
#include "sound/sound_state.h"
#include "sound/ym.h"

varnex_ym* ym_instance;
sample_ring sound_ring;
int64_t last_trace_frame = -1;

namespace {
constexpr int64_t trace_every_frames = 60;
}   // namespace

// ---------------------------------------------------------------------------------------------
// The host interface. Timers A and B, their flags and the Z80 interrupt belong to the sound
// processor's glue; the chip's own view of them is ignored and it never reads as busy.

void varnex_ym::ymfm_set_timer(uint32_t, int32_t) {}
void varnex_ym::ymfm_set_busy_end(uint32_t) {}
bool varnex_ym::ymfm_is_busy() { return false; }
void varnex_ym::ymfm_update_irq(bool) {}
void varnex_ym::ymfm_external_write(access_class, uint32_t, uint8_t) {}

// Both ADPCM units see the sample ROMs laid end to end as one address space.
uint8_t varnex_ym::ymfm_external_read(access_class type, uint32_t address) {
    if (type != ACCESS_ADPCM_A && type != ACCESS_ADPCM_B) return 0;
    for (int i = 0; i < region_count; i++) {
        if (address < region_sizes[i]) return regions[i][address];
        address -= (uint32_t)region_sizes[i];
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------

void ym_create(const uint8_t* const* sample_roms, const uint64_t* sample_rom_sizes, int count) {
    if (!ym_instance) ym_instance = new varnex_ym();
    varnex_ym& ym = *ym_instance;
    ym.region_count = count < 0                        ? 0
                      : count > varnex_ym::max_regions ? varnex_ym::max_regions
                                                       : count;
    for (int i = 0; i < ym.region_count; i++) {
        ym.regions[i] = sample_roms[i];
        ym.region_sizes[i] = sample_rom_sizes[i];
    }
    ym.chip.set_fidelity(OPN_FIDELITY_MED);
    ym.chip.update_prescale();
    ym.chip.reset();
}

void ym_reset() {
    if (ym_instance) ym_instance->chip.reset();
}

uint8_t ym_read(unsigned port) { return ym_instance ? ym_instance->chip.read(port & 3) : 0; }

void ym_write(unsigned port, uint8_t value) {
    if (ym_instance) ym_instance->chip.write(port & 3, value);
}

// The SSG output goes to both sides.
void ym_generate(stereo_frame* out, size_t n) {
    for (size_t i = 0; i < n; i++) {
        if (!ym_instance) {
            out[i] = {0, 0};
            continue;
        }
        ym2610::output_data o;
        ym_instance->chip.generate(&o, 1);
        out[i].left = clamp16(o.data[0] + o.data[2]);
        out[i].right = clamp16(o.data[1] + o.data[2]);
    }
}

// ---------------------------------------------------------------------------------------------
// The ring: frames owed up to the present Z80 time are made in as few runs as the end of the
// array allows; when nobody takes them, the newest 16,384 are kept.

void sound_fill_ring() {
    sample_ring& r = sound_ring;
    int64_t target = z80_time / z80_clocks_per_frame;
    while (r.sample_clock < target) {
        uint64_t w = (r.ring_read + r.ring_count) % sample_ring_frames;
        uint64_t k = (uint64_t)(target - r.sample_clock);
        if (k > sample_ring_frames - w) k = sample_ring_frames - w;
        ym_generate(r.frames + w, k);
        r.sample_clock += (int64_t)k;
        r.ring_count += k;
        if (r.ring_count > sample_ring_frames) {
            r.ring_read = (r.ring_read + r.ring_count) % sample_ring_frames;
            r.ring_count = sample_ring_frames;
        }
    }
}

size_t sound_take_samples(stereo_frame* out, size_t max) {
    sample_ring& r = sound_ring;
    sound_fill_ring();
    if (audio_trace) {
        int64_t f = cpu.cycles / cycles_per_frame;
        if (f != last_trace_frame && f % trace_every_frames == 0) {
            last_trace_frame = f;
            fprintf(stderr,
                    "[audio] f=%lld pc=%04X bios=%d banks=%05X/%05X/%05X/%05X cmd=%02X rpy=%02X "
                    "ring=%zu n=%lld\n",
                    (long long)f, (unsigned)sound_z80_pc(), use_system_sound_rom,
                    (unsigned)z80_bank[0], (unsigned)z80_bank[1], (unsigned)z80_bank[2],
                    (unsigned)z80_bank[3], (unsigned)sound_cmd, (unsigned)sound_reply,
                    (size_t)r.ring_count, (long long)r.sample_clock);
        }
    }
    size_t n = r.ring_count < max ? (size_t)r.ring_count : max;
    for (size_t i = 0; i < n;) {
        size_t chunk = n - i;
        if (chunk > sample_ring_frames - r.ring_read) chunk = sample_ring_frames - r.ring_read;
        memcpy(out + i, r.frames + r.ring_read, chunk * sizeof *out);
        r.ring_read = (r.ring_read + chunk) % sample_ring_frames;
        i += chunk;
    }
    r.ring_count -= n;
    return n;
}
