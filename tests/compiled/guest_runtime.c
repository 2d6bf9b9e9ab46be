/* What the compiled corpus needs on the 68000 beyond the programs: the memory functions the
   compiler may call (for structure copies), and the loop that runs every program and leaves
   its results in work RAM. Bytes are moved one at a time: the 68000 takes words and longs
   only at even addresses, and the pointers here may be odd. */
#include "corpus.h"

void *memcpy(void *dest, const void *src, size_t n);
void *memmove(void *dest, const void *src, size_t n);
void *memset(void *dest, int c, size_t n);
int memcmp(const void *a, const void *b, size_t n);
void corpus_main(void);

void *memcpy(void *dest, const void *src, size_t n) {
    uint8_t *d = dest;
    const uint8_t *s = src;
    while (n--) *d++ = *s++;
    return dest;
}

void *memmove(void *dest, const void *src, size_t n) {
    uint8_t *d = dest;
    const uint8_t *s = src;
    if (d < s) return memcpy(dest, src, n);
    while (n--) d[n] = s[n];
    return dest;
}

void *memset(void *dest, int c, size_t n) {
    uint8_t *d = dest;
    while (n--) *d++ = (uint8_t)c;
    return dest;
}

int memcmp(const void *a, const void *b, size_t n) {
    const uint8_t *x = a, *y = b;
    for (; n--; x++, y++)
        if (*x != *y) return *x - *y;
    return 0;
}

void corpus_main(void) {
    volatile uint32_t *block = (volatile uint32_t *)CORPUS_RESULTS_ADDRESS;
    block[CORPUS_COUNT_OFFSET / 4] = (uint32_t)corpus_program_count;
    for (int i = 0; i < corpus_program_count; i++)
        block[CORPUS_FIRST_RESULT_OFFSET / 4 + i] = corpus_programs[i].run();
    block[CORPUS_MARKER_OFFSET / 4] = CORPUS_DONE;
}
