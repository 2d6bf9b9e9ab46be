#include "translated/fingerprint.h"

#include <cstring>

namespace {

constexpr uint64_t fnv_offset = 0xCBF29CE484222325ull;
constexpr uint64_t fnv_prime = 0x100000001B3ull;

// FNV-1a over 64-bit words in the host's byte order (the translator and the program run on
// the same kind of host), then the bytes that are left: 5 MB of ROM hash in about a millisecond at start-up.
uint64_t fnv1a(uint64_t h, const uint8_t* p, uint64_t n) {
    uint64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        memcpy(&w, p + i, 8);
        h = (h ^ w) * fnv_prime;
    }
    for (; i < n; i++) h = (h ^ p[i]) * fnv_prime;
    return h;
}

}   // namespace

uint64_t translation_fingerprint(const uint8_t* program, uint64_t program_size,
                                 const uint8_t* system, uint64_t system_size) {
    uint64_t h = fnv1a(fnv_offset, program, program ? program_size : 0);
    uint64_t n = system_size < fingerprint_system_span ? system_size : fingerprint_system_span;
    return fnv1a(h, system, system ? n : 0);
}
