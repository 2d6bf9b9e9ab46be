// The YM2610 behind the Z80's chip ports, and the ring of stereo frames it fills.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/ym2610/ym2610.h"
#include "sound/sound.h"

// The program's host object for the chip: it serves the ADPCM units' reads of the sample ROMs
// and leaves the chip's timers, busy flag and interrupt line to the sound processor's glue,
// which runs them from the register values it mirrors.
class varnex_ym : public ymfm_interface {
public:
    varnex_ym() : chip(*this, fm_channel_mask) {}

    void ymfm_set_timer(uint32_t tnum, int32_t duration_in_clocks) override;
    void ymfm_set_busy_end(uint32_t clocks) override;
    bool ymfm_is_busy() override;
    void ymfm_update_irq(bool asserted) override;
    uint8_t ymfm_external_read(access_class type, uint32_t address) override;
    void ymfm_external_write(access_class type, uint32_t address, uint8_t data) override;

    static constexpr uint32_t fm_channel_mask = 0x36;   // FM channels 1, 2, 4 and 5
    static constexpr int max_regions = 8;

    ym2610 chip;
    const uint8_t* regions[max_regions] = {};
    uint64_t region_sizes[max_regions] = {};
    int region_count = 0;
};

extern varnex_ym* ym_instance;

// Stereo frames made on the Z80's clock: one per 72 Z80 clocks (216 master clocks).
constexpr int64_t z80_clocks_per_frame = 72;
constexpr size_t sample_ring_frames = 16384;

struct sample_ring {
    stereo_frame frames[sample_ring_frames];
    uint64_t ring_read;     // index of the oldest frame held
    uint64_t ring_count;    // frames held
    int64_t sample_clock;   // frames generated since start; filled up to z80_time / 72
};

extern sample_ring sound_ring;

// The video frame of the last audio trace line; -1 before the first, so frame 0 is traced.
extern int64_t last_trace_frame;

void ym_create(const uint8_t* const* sample_roms, const uint64_t* sample_rom_sizes, int count);
void ym_reset();
uint8_t ym_read(unsigned port);
void ym_write(unsigned port, uint8_t value);
void ym_generate(stereo_frame* out, size_t n);
void sound_fill_ring();
