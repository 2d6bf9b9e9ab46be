// The guest memory bus: the memory map behind the page tables, the slow paths of the
// unmapped pages, the bank register and the access recording that verification uses.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/cpu_state.h"

// The ROM spans of the memory map: the program ROM's fixed part, $000000-$0FFFFF, which its
// banks of the same size follow in the image; and the part of the system ROM that counts,
// 128 KB, the part the host byte-swaps into guest order.
constexpr uint64_t fixed_rom_span = 0x100000;
constexpr uint64_t system_rom_span = 0x20000;

struct machine_config {
    const uint8_t* program_rom;   // guest byte order
    uint64_t program_rom_size;    // 0x500000 for this game
    const uint8_t* system_rom;    // first 128 KB byte-swapped into guest order
    int32_t has_backup_ram;
    uint32_t bank_register_address;   // 0: the default range $2FFFF0-$2FFFFF
    uint64_t system_rom_size;         // bytes behind system_rom; a shorter one reads padded
};

struct bus_access {
    uint8_t kind;       // 0 read, 1 write
    uint8_t size;       // 1 or 2 bytes
    uint32_t address;   // 24-bit, even for size 2
    uint32_t value;     // zero-extended byte or word
};

constexpr uint8_t access_read = 0;
constexpr uint8_t access_write = 1;

extern uint8_t work_ram[0x10000];
extern uint8_t backup_ram[0x10000];
extern uint8_t vectors_page[0x10000];

void bus_init(const machine_config* config);
void bus_reset();
void bus_select_vectors(int on);
void bus_lock_backup_ram(int locked);

uint32_t mem_read32(uint32_t address);
void mem_write32(uint32_t address, uint32_t value);

uint8_t mem_fallback_read8(uint32_t address);
uint16_t mem_fallback_read16(uint32_t address);
void mem_fallback_write8(uint32_t address, uint8_t value);
void mem_fallback_write16(uint32_t address, uint16_t value);

// The devices behind the missing pages, installed by the machine at start-up: every access
// that neither the page tables nor verification's saved tables serve goes to them. Until
// then, and after bus_set_devices(nullptr), reads give all ones and writes are ignored.
struct bus_devices {
    uint8_t (*read8)(uint32_t address);
    uint16_t (*read16)(uint32_t address);
    void (*write8)(uint32_t address, uint8_t value);
    void (*write16)(uint32_t address, uint16_t value);
};
void bus_set_devices(const bus_devices* devices);

uint8_t bus_slow_read8(uint32_t address);
uint16_t bus_slow_read16(uint32_t address);
void bus_slow_write8(uint32_t address, uint8_t value);
void bus_slow_write16(uint32_t address, uint16_t value);

void bank_register_write(uint32_t address, uint32_t value);
void bus_map_bank();
uint16_t bus_peek16(uint32_t address);

void bus_record_begin();
uint64_t bus_record_end(const bus_access** log);
void bus_log_access(uint8_t kind, uint8_t size, uint32_t address, uint32_t value);
uint64_t bus_access_log_capacity();
extern int recording;
extern const uint8_t* saved_read_pages[page_count];
extern uint8_t* saved_write_pages[page_count];

// The tables that mapping changes go to: the saved copies while recording, else the live ones.
inline const uint8_t** bus_read_table() { return recording ? saved_read_pages : cpu.read_pages; }
inline uint8_t** bus_write_table() { return recording ? saved_write_pages : cpu.write_pages; }

// The machine configuration as bus_init copied it.
const machine_config& bus_config();

// The access rule, inline for every accessor: a page pointer or the fallback.
inline uint8_t mem_read8(uint32_t a) {
    a &= 0xFFFFFF;
    const uint8_t* p = cpu.read_pages[a >> 16];
    return p ? p[a & 0xFFFF] : mem_fallback_read8(a);
}
inline uint16_t mem_read16(uint32_t a) {
    a &= 0xFFFFFE;
    const uint8_t* p = cpu.read_pages[a >> 16];
    if (!p) return mem_fallback_read16(a);
    uint32_t o = a & 0xFFFF;
    return uint16_t(p[o] << 8 | p[o + 1]);
}
inline void mem_write8(uint32_t a, uint8_t v) {
    a &= 0xFFFFFF;
    uint8_t* p = cpu.write_pages[a >> 16];
    if (p) p[a & 0xFFFF] = v;
    else mem_fallback_write8(a, v);
}
inline void mem_write16(uint32_t a, uint16_t v) {
    a &= 0xFFFFFE;
    uint8_t* p = cpu.write_pages[a >> 16];
    if (!p) {
        mem_fallback_write16(a, v);
        return;
    }
    uint32_t o = a & 0xFFFF;
    p[o] = uint8_t(v >> 8);
    p[o + 1] = uint8_t(v);
}
