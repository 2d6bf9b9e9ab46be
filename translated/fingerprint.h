// What a translation was made from: a 64-bit FNV-1a hash, taken over 64-bit words, of the
// program ROM image and the system ROM's first 128 KB, both in guest byte order. Routines made from one ROM set are
// only run against the same bytes.
#pragma once

#include <cstdint>

constexpr uint64_t fingerprint_system_span = 0x20000;

uint64_t translation_fingerprint(const uint8_t* program, uint64_t program_size,
                                 const uint8_t* system, uint64_t system_size);
