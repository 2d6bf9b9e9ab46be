// A small machine for bus-level tests: a program image whose 64 KB pages announce their own
// offset, and a system ROM of recognisable bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/bus.h"
#include "core/cpu_state.h"

struct test_machine {
    std::vector<uint8_t> program;
    std::vector<uint8_t> system;

    // Page k of the program image starts with the bytes 'P', k; the system ROM holds
    // 'S', i & 0xFF repeating, with its 64 KB halves told apart by their first byte.
    explicit test_machine(uint64_t program_size = 0x500000, uint64_t system_size = 0x20000,
                          uint32_t bank_register = 0)
        : program(program_size), system(system_size) {
        for (uint64_t k = 0; k * page_size < program_size; k++) {
            program[k * page_size] = 'P';
            if (k * page_size + 1 < program_size) program[k * page_size + 1] = uint8_t(k);
        }
        for (uint64_t i = 0; i < system_size; i++) system[i] = uint8_t(i & 1 ? i >> 1 : 'S');
        if (system_size > page_size) system[page_size] = 'T';
        memset(&cpu, 0, sizeof cpu);
        machine_config c{program.data(), program_size, system.data(), 1,
                         bank_register,  system_size};
        bus_init(&c);
    }
};

// Which program page a bus address shows: the second byte of its page start.
inline int program_page_at(uint32_t address) {
    return mem_read8(address & 0xFF0000) == 'P' ? mem_read8((address & 0xFF0000) + 1) : -1;
}
