/* 64-bit multiply, divide and remainder for the 68000, called by the compiler by name. They
   are built from 32-bit operations and 16 x 16 multiplies; none of them may use a 64-bit
   multiply or divide itself, which would call back in here. */
#include <stdint.h>

uint64_t __muldi3(uint64_t a, uint64_t b);
uint64_t __udivdi3(uint64_t n, uint64_t d);
uint64_t __umoddi3(uint64_t n, uint64_t d);
int64_t __divdi3(int64_t n, int64_t d);
int64_t __moddi3(int64_t n, int64_t d);

/* The full 64-bit product of two 32-bit numbers from four 16 x 16 products (mulu.w each). */
static uint64_t multiply_32x32(uint32_t a, uint32_t b) {
    uint16_t al = (uint16_t)a, ah = (uint16_t)(a >> 16), bl = (uint16_t)b, bh = (uint16_t)(b >> 16);
    uint32_t low = (uint32_t)al * bl, cross1 = (uint32_t)al * bh, cross2 = (uint32_t)ah * bl;
    uint32_t high = (uint32_t)ah * bh;
    uint32_t middle = (low >> 16) + (cross1 & 0xFFFF) + (cross2 & 0xFFFF);
    high += (cross1 >> 16) + (cross2 >> 16) + (middle >> 16);
    return (uint64_t)high << 32 | (middle << 16 | (low & 0xFFFF));
}

uint64_t __muldi3(uint64_t a, uint64_t b) {
    uint32_t al = (uint32_t)a, ah = (uint32_t)(a >> 32), bl = (uint32_t)b, bh = (uint32_t)(b >> 32);
    uint32_t cross = ah * bl + al * bh;   /* only its low 32 bits reach the result */
    return multiply_32x32(al, bl) + ((uint64_t)cross << 32);
}

/* n / d by shift and subtract from the dividend's highest set bit, the remainder in *rest.
   Both within 32 bits: the 32-bit routine does it faster. */
static uint64_t divide_unsigned(uint64_t n, uint64_t d, uint64_t *rest) {
    if ((n >> 32) == 0 && (d >> 32) == 0) {
        *rest = (uint32_t)n % (uint32_t)d;
        return (uint32_t)n / (uint32_t)d;
    }
    if (d > n) {
        *rest = n;
        return 0;
    }
    int bits = 64;
    while ((n >> 56) == 0) n <<= 8, bits -= 8;
    uint64_t q = 0, r = 0;
    for (; bits > 0; bits--) {
        uint32_t carry = (uint32_t)(r >> 63);   /* r << 1 would lose it */
        r = r << 1 | n >> 63;
        n <<= 1;
        q <<= 1;
        if (carry || r >= d) {
            r -= d;
            q |= 1;
        }
    }
    *rest = r;
    return q;
}

uint64_t __udivdi3(uint64_t n, uint64_t d) {
    uint64_t r;
    return divide_unsigned(n, d, &r);
}

uint64_t __umoddi3(uint64_t n, uint64_t d) {
    uint64_t r;
    divide_unsigned(n, d, &r);
    return r;
}

/* Magnitudes are taken in unsigned arithmetic, so the most negative number is no special
   case. */
static uint64_t magnitude(int64_t v) { return v < 0 ? 0 - (uint64_t)v : (uint64_t)v; }

int64_t __divdi3(int64_t n, int64_t d) {
    uint64_t r, q = divide_unsigned(magnitude(n), magnitude(d), &r);
    return (int64_t)((n < 0) != (d < 0) ? 0 - q : q);
}

int64_t __moddi3(int64_t n, int64_t d) {
    uint64_t r;
    divide_unsigned(magnitude(n), magnitude(d), &r);
    return (int64_t)(n < 0 ? 0 - r : r);
}
