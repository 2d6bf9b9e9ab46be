// Accesses whose page is missing: the fallbacks, the hand-over to the devices the machine
// installed, the bank register, and the recording of every access while verification runs a
// routine.
#include <cstdio>
#include <cstdlib>

#include "core/bus.h"

// Serves accesses that find no page in cpu's tables. Outside a recording they go straight to the
// installed devices. bus_record_begin moves both page tables into the saved copies and leaves
// cpu's empty, so accesses made through those tables arrive here, are served from the saved pages
// or the devices, and are logged in order. bus_record_end puts the tables back and hands out the
// log. The two calls must pair up: a second begin before the end would save the emptied tables
// over the real ones.
int recording;
const uint8_t* saved_read_pages[page_count];
uint8_t* saved_write_pages[page_count];

namespace {

bus_access* access_log;
uint64_t access_log_count;
uint64_t access_log_capacity;
constexpr uint64_t access_log_first_capacity = 4096;

constexpr uint32_t default_bank_register_low = 0x2FFFF0;
constexpr uint32_t default_bank_register_high = 0x2FFFFF;

// Before the machine installs its devices nothing answers: open bus.
uint8_t open_read8(uint32_t) { return 0xFF; }
uint16_t open_read16(uint32_t) { return 0xFFFF; }
void open_write8(uint32_t, uint8_t) {}
void open_write16(uint32_t, uint16_t) {}
constexpr bus_devices open_bus = {open_read8, open_read16, open_write8, open_write16};
bus_devices devices = open_bus;

}   // namespace

// The struct is copied, so the caller's need not outlive the call; null brings back open bus.
void bus_set_devices(const bus_devices* d) { devices = d ? *d : open_bus; }

uint8_t bus_slow_read8(uint32_t a) { return devices.read8(a); }
uint16_t bus_slow_read16(uint32_t a) { return devices.read16(a); }
void bus_slow_write8(uint32_t a, uint8_t v) { devices.write8(a, v); }
void bus_slow_write16(uint32_t a, uint16_t v) { devices.write16(a, v); }

//  bank register  -----xxx  bank 0-7 of the window at $200000; banks past the image wrap
void bank_register_write(uint32_t a, uint32_t v) {
    const machine_config& c = bus_config();
    uint32_t r = c.bank_register_address;
    // A configured address matches itself and the next byte, so both halves of a word count; with
    // 0 configured, the whole default range matches.
    if (r != 0 ? (a != r && a != r + 1)
               : (a < default_bank_register_low || a > default_bank_register_high))
        return;
    if (c.program_rom_size <= fixed_rom_span) return;
    // Only the low three bits count: v = 0x0B selects bank 3, offset 0x300000.
    cpu.bank_offset = (v & 7) << 20;
    bus_map_bank();
}

uint16_t mem_fallback_read16(uint32_t a) {
    if (!recording) return bus_slow_read16(a);
    const uint8_t* p = saved_read_pages[a >> 16];
    // Big-endian: bytes 12 34 give 0x1234. The address must be even, since at page offset 0xFFFF
    // the second byte would lie past the page.
    uint16_t v = p ? uint16_t(p[a & 0xFFFF] << 8 | p[(a & 0xFFFF) + 1]) : bus_slow_read16(a);
    bus_log_access(access_read, 2, a, v);
    return v;
}

uint8_t mem_fallback_read8(uint32_t a) {
    if (!recording) return bus_slow_read8(a);
    const uint8_t* p = saved_read_pages[a >> 16];
    uint8_t v = p ? p[a & 0xFFFF] : bus_slow_read8(a);
    bus_log_access(access_read, 1, a, v);
    return v;
}

void mem_fallback_write16(uint32_t a, uint16_t v) {
    if (!recording) {
        bus_slow_write16(a, v);
        return;
    }
    bus_log_access(access_write, 2, a, v);
    uint8_t* p = saved_write_pages[a >> 16];
    if (p) {
        p[a & 0xFFFF] = uint8_t(v >> 8);
        p[(a & 0xFFFF) + 1] = uint8_t(v);
    } else {
        bus_slow_write16(a, v);
    }
}

void mem_fallback_write8(uint32_t a, uint8_t v) {
    if (!recording) {
        bus_slow_write8(a, v);
        return;
    }
    bus_log_access(access_write, 1, a, v);
    uint8_t* p = saved_write_pages[a >> 16];
    if (p) p[a & 0xFFFF] = v;
    else bus_slow_write8(a, v);
}

// When the log cannot grow for want of memory the process ends with a message: a recording
// that silently lost accesses would report mismatches that are not there.
void bus_log_access(uint8_t kind, uint8_t size, uint32_t address, uint32_t value) {
    if (access_log_count == access_log_capacity) {
        uint64_t grown = access_log_capacity ? access_log_capacity * 2 : access_log_first_capacity;
        void* p = realloc(access_log, grown * sizeof(bus_access));
        if (!p) {
            fprintf(stderr, "error: out of memory for the verification access log\n");
            exit(1);
        }
        // realloc may move the block, so a log pointer handed out earlier does not survive growth.
        access_log = static_cast<bus_access*>(p);
        access_log_capacity = grown;
    }
    access_log[access_log_count++] = {kind, size, address, value};
}

uint64_t bus_access_log_capacity() { return access_log_capacity; }

void bus_record_begin() {
    for (int i = 0; i < page_count; i++) {
        saved_read_pages[i] = cpu.read_pages[i];
        saved_write_pages[i] = cpu.write_pages[i];
        cpu.read_pages[i] = nullptr;
        cpu.write_pages[i] = nullptr;
    }
    // Only the count is reset; the buffer is kept and its old entries are overwritten, so the
    // previous log must be used before this call.
    access_log_count = 0;
    recording = 1;
}

uint64_t bus_record_end(const bus_access** log) {
    recording = 0;
    for (int i = 0; i < page_count; i++) {
        cpu.read_pages[i] = saved_read_pages[i];
        cpu.write_pages[i] = saved_write_pages[i];
    }
    *log = access_log;
    return access_log_count;
}

uint16_t bus_peek16(uint32_t a) {
    a &= 0xFFFFFE;
    // While recording, cpu's own tables are empty, so the saved ones are consulted. Nothing is
    // logged and no device is called; a missing page reads as 0xFFFF.
    const uint8_t* p = recording ? saved_read_pages[a >> 16] : cpu.read_pages[a >> 16];
    return p ? uint16_t(p[a & 0xFFFF] << 8 | p[(a & 0xFFFF) + 1]) : 0xFFFF;
}
