// The host side of the YM2610: what the chip asks of the machine it sits in.
//
// The chip calls back through this interface for the things that live outside the silicon:
// its timers and busy flag (the host decides when they expire), its interrupt line, and the
// sample ROMs that the two ADPCM units read. A host derives from ymfm_interface and overrides
// what it serves; the defaults do nothing.
#pragma once

#include <cstdint>

// Which unit of the chip is reading or writing external memory.
enum access_class : uint32_t {
    ACCESS_IO = 0,        // general-purpose I/O (not wired on this chip)
    ACCESS_ADPCM_A = 1,   // the six-channel ADPCM unit's sample ROM
    ACCESS_ADPCM_B = 2,   // the delta-T unit's sample ROM
    ACCESS_PCM = 3,
    ACCESS_CLASSES
};

// What the chip's engine offers back to the host, for the synchronised calls below.
class ymfm_engine_callbacks {
public:
    virtual ~ymfm_engine_callbacks() = default;
    // A write of the mode register ($27: timer control and the channel 3 mode).
    virtual void engine_mode_write(uint8_t data) = 0;
    // Recompute the interrupt output from the status flags.
    virtual void engine_check_interrupts() = 0;
};

class ymfm_interface {
public:
    virtual ~ymfm_interface() = default;

    // The chip asks the host to perform a mode write at a moment the host controls; a host
    // that runs everything on one thread passes it straight on.
    virtual void ymfm_sync_mode_write(uint8_t data) { m_engine->engine_mode_write(data); }
    virtual void ymfm_sync_check_interrupts() { m_engine->engine_check_interrupts(); }

    // Timer tnum (0 = A, 1 = B) expires after duration_in_clocks chip clocks; -1 stops it.
    virtual void ymfm_set_timer(uint32_t tnum, int32_t duration_in_clocks) {
        (void)tnum;
        (void)duration_in_clocks;
    }
    // The chip is busy for the given number of clocks after a data write.
    virtual void ymfm_set_busy_end(uint32_t clocks) { (void)clocks; }
    virtual bool ymfm_is_busy() { return false; }
    // The interrupt output changed.
    virtual void ymfm_update_irq(bool asserted) { (void)asserted; }
    // A read of external memory by one of the chip's units.
    virtual uint8_t ymfm_external_read(access_class type, uint32_t address) {
        (void)type;
        (void)address;
        return 0;
    }
    virtual void ymfm_external_write(access_class type, uint32_t address, uint8_t data) {
        (void)type;
        (void)address;
        (void)data;
    }

    // Set by the chip when it is constructed on this interface.
    ymfm_engine_callbacks* m_engine = nullptr;
};
