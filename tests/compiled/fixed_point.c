/* 16.16 fixed-point arithmetic: multiply and divide through 64-bit intermediates (the
   compiler's 64-bit multiply and divide routines), a bit-by-bit square root, sine and cosine
   by CORDIC, and a falling body with drag integrated step by step. */
#include "corpus.h"

typedef int32_t fixed;
#define FX_ONE 65536
#define FX_HALF_PI 102944   /* pi/2 */
#define CORDIC_STEPS 16
#define CORDIC_GAIN 39797   /* the product of cos(atan(2^-i)) over the steps */

/* atan(2^-i) in 16.16 radians */
static const fixed cordic_angles[CORDIC_STEPS] = {
    51472, 30386, 16055, 8150, 4091, 2047, 1024, 512,
    256,   128,   64,    32,   16,   8,    4,    2,
};

static fixed fx_mul(fixed a, fixed b) { return (fixed)(((int64_t)a * b) >> 16); }
static fixed fx_div(fixed a, fixed b) { return (fixed)((int64_t)a * FX_ONE / b); }

/* The square root of a non-negative 16.16 number: the integer root of x * 2^16, one result
   bit per step. */
static fixed fx_sqrt(fixed x) {
    uint64_t n = (uint64_t)(uint32_t)x << 16, root = 0, bit = (uint64_t)1 << 46;
    while (bit > n) bit >>= 2;
    while (bit) {
        if (n >= root + bit) {
            n -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    return (fixed)root;
}

/* Rotates (gain, 0) by angle (|angle| <= pi/2) through shifts and adds. */
static void fx_sin_cos(fixed angle, fixed *sine, fixed *cosine) {
    fixed x = CORDIC_GAIN, y = 0, z = angle;
    for (int i = 0; i < CORDIC_STEPS; i++) {
        fixed dx = x >> i, dy = y >> i;
        if (z >= 0) {
            x -= dy;
            y += dx;
            z -= cordic_angles[i];
        } else {
            x += dy;
            y -= dx;
            z += cordic_angles[i];
        }
    }
    *sine = y;
    *cosine = x;
}

uint32_t corpus_fixed_point(void) {
    uint32_t h = 0, seed = 0xF1CED123u;
    for (int i = 0; i < 64; i++) {
        fixed a = (fixed)corpus_random(&seed) >> 8, b = (fixed)corpus_random(&seed) >> 12;
        h = corpus_mix(h, (uint32_t)fx_mul(a, b));
        if (b != 0) h = corpus_mix(h, (uint32_t)fx_div(a >> 4, b));
    }
    for (fixed x = 0; x < 200 * FX_ONE; x += 3 * FX_ONE + 12345) h = corpus_mix(h, (uint32_t)fx_sqrt(x));
    h = corpus_mix(h, (uint32_t)fx_sqrt(0x7FFFFFFF));
    for (fixed angle = -FX_HALF_PI; angle <= FX_HALF_PI; angle += FX_HALF_PI / 12) {
        fixed s, c;
        fx_sin_cos(angle, &s, &c);
        h = corpus_mix(corpus_mix(h, (uint32_t)s), (uint32_t)c);
        /* sin^2 + cos^2 stays near one */
        h = corpus_mix(h, (uint32_t)(fx_mul(s, s) + fx_mul(c, c)));
    }
    /* A body dropped from 100 m with drag proportional to speed, 1/50 s steps, until it
       lands. */
    fixed height = 100 * FX_ONE, speed = 0;
    const fixed gravity = fx_div(981 * FX_ONE, 100 * FX_ONE), step = FX_ONE / 50;
    const fixed drag = fx_div(FX_ONE, 10 * FX_ONE);
    int steps = 0;
    while (height > 0 && steps < 2000) {
        speed += fx_mul(gravity - fx_mul(drag, speed), step);
        height -= fx_mul(speed, step);
        steps++;
    }
    h = corpus_mix(h, (uint32_t)steps);
    return corpus_mix(corpus_mix(h, (uint32_t)speed), (uint32_t)height);
}
