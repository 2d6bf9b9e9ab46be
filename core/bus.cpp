// The memory map: which 64 KB block stands behind each read and write page.
//
//  $000000-$00FFFF  read: vectors_page (system vectors) or program ROM page 0
//  $010000-$0FFFFF  read: program ROM, repeating when it is smaller than 1 MB
//  $100000-$1FFFFF  read/write: work RAM, 64 KB mirrored 16 times
//  $200000-$2FFFFF  read: banked program ROM window; writes reach the bank register
//  $300000-$3FFFFF  I/O ports, video registers at $3C0000-$3DFFFF (slow paths)
//  $400000-$7FFFFF  palette RAM (slow paths)
//  $C00000-$CFFFFF  read: system ROM, 128 KB mirrored 8 times
//  $D00000-$DFFFFF  read: backup RAM; write only while unlocked
//  everything else  reads all ones, writes ignored
#include "core/bus.h"

#include <cstdlib>
#include <cstring>

uint8_t work_ram[0x10000];
uint8_t backup_ram[0x10000];
uint8_t vectors_page[0x10000];

namespace {

constexpr uint8_t erased_byte = 0xFF;

machine_config config;

// Images that break the page rules (a size that is not a whole number of 64 KB pages, a
// system ROM under 128 KB) are served from copies padded with erased bytes, so that no page
// ever points past the end of an image.
uint8_t* padded_program;
uint8_t* padded_system;

const uint8_t* padded_copy(const uint8_t* src, uint64_t size, uint64_t padded, uint8_t*& keep) {
    free(keep);
    keep = static_cast<uint8_t*>(malloc(padded));
    if (!keep) abort();
    memset(keep, erased_byte, padded);
    if (src && size) memcpy(keep, src, size < padded ? size : padded);
    return keep;
}

}   // namespace

const machine_config& bus_config() { return config; }

void bus_init(const machine_config* c) {
    config = *c;
    uint64_t size = config.program_rom_size;
    uint64_t whole = (size + page_size - 1) / page_size * page_size;
    if (whole == 0) whole = page_size;
    if (size != whole || !config.program_rom) {
        config.program_rom = padded_copy(config.program_rom, size, whole, padded_program);
        config.program_rom_size = whole;
    }
    if (config.system_rom_size < system_rom_span || !config.system_rom) {
        config.system_rom =
            padded_copy(config.system_rom, config.system_rom_size, system_rom_span, padded_system);
        config.system_rom_size = system_rom_span;
    }

    for (int i = 0; i < page_count; i++) {
        cpu.read_pages[i] = nullptr;
        cpu.write_pages[i] = nullptr;
    }
    uint64_t fixed =
        config.program_rom_size < fixed_rom_span ? config.program_rom_size : fixed_rom_span;
    for (int i = 0; i < 16; i++)
        cpu.read_pages[i] = config.program_rom + (uint64_t(i) * page_size) % fixed;
    for (int i = 0x10; i < 0x20; i++) {
        cpu.read_pages[i] = work_ram;
        cpu.write_pages[i] = work_ram;
    }
    for (int i = 0xC0; i < 0xD0; i++) cpu.read_pages[i] = config.system_rom + (i & 1) * page_size;
    if (config.has_backup_ram)
        for (int i = 0xD0; i < 0xE0; i++) cpu.read_pages[i] = backup_ram;

    memcpy(vectors_page, config.program_rom, page_size);
    memcpy(vectors_page, config.system_rom, 0x80);

    cpu.bank_offset = 0;
    bus_map_bank();
    cpu.read_pages[0] = vectors_page;
    for (int i = 0xD0; i < 0xE0; i++) cpu.write_pages[i] = nullptr;
}

void bus_reset() {
    cpu.bank_offset = 0;
    bus_map_bank();
    bus_select_vectors(1);
    bus_lock_backup_ram(1);
}

void bus_select_vectors(int on) { bus_read_table()[0] = on ? vectors_page : config.program_rom; }

void bus_lock_backup_ram(int locked) {
    uint8_t* page = (config.has_backup_ram && !locked) ? backup_ram : nullptr;
    uint8_t** table = bus_write_table();
    for (int i = 0xD0; i < 0xE0; i++) table[i] = page;
}

// The banked window. Above 1 MB the image's banks follow the fixed part; a smaller image
// mirrors itself through the whole window.
void bus_map_bank() {
    const uint8_t** table = bus_read_table();
    uint64_t size = config.program_rom_size;
    for (uint32_t p = 0x20; p < 0x30; p++) {
        uint64_t step = uint64_t(p - 0x20) * page_size;
        if (size > fixed_rom_span)
            table[p] = config.program_rom + fixed_rom_span +
                       (cpu.bank_offset + step) % (size - fixed_rom_span);
        else table[p] = config.program_rom + step % size;
    }
}

uint32_t mem_read32(uint32_t address) {
    uint32_t hi = mem_read16(address);
    return hi << 16 | mem_read16(address + 2);
}

void mem_write32(uint32_t address, uint32_t value) {
    mem_write16(address, uint16_t(value >> 16));
    mem_write16(address + 2, uint16_t(value));
}
