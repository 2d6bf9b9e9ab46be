#include "translated/fingerprint.h"

namespace {

constexpr uint64_t fnv_offset = 0xCBF29CE484222325ull;
constexpr uint64_t fnv_prime = 0x100000001B3ull;

uint64_t fnv1a(uint64_t h, const uint8_t* p, uint64_t n) {
    for (uint64_t i = 0; i < n; i++) h = (h ^ p[i]) * fnv_prime;
    return h;
}

}  // namespace

uint64_t translation_fingerprint(const uint8_t* program, uint64_t program_size,
                                 const uint8_t* system, uint64_t system_size) {
    uint64_t h = fnv1a(fnv_offset, program, program ? program_size : 0);
    uint64_t n = system_size < fingerprint_system_span ? system_size : fingerprint_system_span;
    return fnv1a(h, system, system ? n : 0);
}
