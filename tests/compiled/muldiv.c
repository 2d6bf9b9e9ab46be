/* Multiply, divide and remainder, signed and unsigned, 32 and 64 bits: every pair of a table
   of edge values, then pseudo-random pairs of every size. The 68000 has only 16-bit multiply
   and divide, so all of these go through the compiler's integer routines. Division by zero
   and the one overflowing quotient (most negative / -1) are left out: C does not define them. */
#include "corpus.h"

static uint32_t edges32[] = {
    0,          1,          2,          3,          7,          10,         0x7F,
    0x80,       0xFF,       0x7FFF,     0x8000,     0xFFFF,     0x10000,    0x10001,
    0x12345678, 0x7FFFFFFF, 0x80000000, 0x80000001, 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFF9,
    0xFFFF0000, 0xFFFF8000, 0xDEADBEEF, 0x00FFFFFF, 0x01000000,
};
#define EDGE32_COUNT (int)(sizeof edges32 / sizeof edges32[0])

static uint64_t edges64[] = {
    0, 1, 3, 10, 0xFFFF, 0x10000, 0xFFFFFFFFu, 0x100000000u, 0x100000001u,
    0x123456789ABCDEFull, 0x7FFFFFFFFFFFFFFFull, 0x8000000000000000ull,
    0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFF00000000ull, 0xFFFFFFFFFFFFFFF9ull, 0x00000001FFFFFFFFull,
};
#define EDGE64_COUNT (int)(sizeof edges64 / sizeof edges64[0])

static uint32_t pair32(uint32_t h, uint32_t a, uint32_t b) {
    int32_t sa = (int32_t)a, sb = (int32_t)b;
    h = corpus_mix(h, a * b);
    h = corpus_mix(h, (uint32_t)(int32_t)((uint32_t)sa * (uint32_t)sb));
    if (b == 0) return h;
    h = corpus_mix(corpus_mix(h, a / b), a % b);
    if (sb == -1 && sa == INT32_MIN) return h;
    return corpus_mix(corpus_mix(h, (uint32_t)(sa / sb)), (uint32_t)(sa % sb));
}

static uint32_t pair64(uint32_t h, uint64_t a, uint64_t b) {
    int64_t sa = (int64_t)a, sb = (int64_t)b;
    uint64_t p = a * b;
    h = corpus_mix(corpus_mix(h, (uint32_t)p), (uint32_t)(p >> 32));
    if (b == 0) return h;
    uint64_t q = a / b, r = a % b;
    h = corpus_mix(corpus_mix(h, (uint32_t)q), (uint32_t)(q >> 32));
    h = corpus_mix(corpus_mix(h, (uint32_t)r), (uint32_t)(r >> 32));
    if (sb == -1 && sa == INT64_MIN) return h;
    int64_t sq = sa / sb, sr = sa % sb;
    h = corpus_mix(corpus_mix(h, (uint32_t)sq), (uint32_t)((uint64_t)sq >> 32));
    return corpus_mix(corpus_mix(h, (uint32_t)sr), (uint32_t)((uint64_t)sr >> 32));
}

/* A pseudo-random number of a pseudo-random width, so small and large divisors both come. */
static uint32_t sized32(uint32_t *seed) {
    uint32_t r = corpus_random(seed);
    return r >> (corpus_random(seed) & 31);
}

uint32_t corpus_muldiv32(void) {
    uint32_t h = 0, seed = 0x31415926u;
    for (int i = 0; i < EDGE32_COUNT; i++)
        for (int j = 0; j < EDGE32_COUNT; j++) h = pair32(h, edges32[i], edges32[j]);
    for (int i = 0; i < 600; i++) {
        uint32_t a = sized32(&seed), b = sized32(&seed);
        h = pair32(h, a, b);
    }
    return h;
}

uint32_t corpus_muldiv64(void) {
    uint32_t h = 0, seed = 0x27182818u;
    for (int i = 0; i < EDGE64_COUNT; i++)
        for (int j = 0; j < EDGE64_COUNT; j++) h = pair64(h, edges64[i], edges64[j]);
    for (int i = 0; i < 150; i++) {
        uint64_t a = (uint64_t)sized32(&seed) << 32 | corpus_random(&seed);
        uint64_t b = ((uint64_t)sized32(&seed) << 32 | corpus_random(&seed)) >> (i & 63);
        h = pair64(h, a >> (corpus_random(&seed) & 63), b);
        /* Shifts by a variable amount, in both directions. */
        unsigned n = corpus_random(&seed) & 63;
        h = corpus_mix(h, (uint32_t)(a << n) ^ (uint32_t)((a << n) >> 32));
        h = corpus_mix(h, (uint32_t)((int64_t)a >> n) ^ (uint32_t)(a >> n >> 16));
    }
    return h;
}
