/* Calls through tables of function pointers: an operation table picked by pseudo-random
   numbers, a merge sort that compares through a callback (three orders), and a state
   machine whose states are functions returning the next state. */
#include "corpus.h"

/* Drives indirect calls in three ways and folds every outcome into one hash. The hash is itself
   the running operand of the operation table, so the order of calls matters. One random seed runs
   on from the operations into the three sorts, giving each sort fresh values. The reader then
   consumes a fixed text one character at a time, with its state function replaced after every
   call. */
typedef uint32_t (*operation)(uint32_t, uint32_t);

static uint32_t op_add(uint32_t a, uint32_t b) { return a + b; }
static uint32_t op_sub(uint32_t a, uint32_t b) { return a - b; }
static uint32_t op_xor(uint32_t a, uint32_t b) { return a ^ b; }
/* A count of 0 is split off because a shift by 32 is undefined. Rotating 0x80000001 by 4 gives
   0x18. */
static uint32_t op_rotate(uint32_t a, uint32_t b) { b &= 31; return b ? a << b | a >> (32 - b) : a; }
static uint32_t op_mul(uint32_t a, uint32_t b) { return a * b; }
static uint32_t op_div(uint32_t a, uint32_t b) { return b ? a / b : a; }
/* Compares as signed, so 0xFFFFFFFF counts as -1 and is chosen over 1. */
static uint32_t op_min(uint32_t a, uint32_t b) { return (int32_t)a < (int32_t)b ? a : b; }
static uint32_t op_mix(uint32_t a, uint32_t b) { return corpus_mix(a, b); }

/* The table needs exactly eight entries, because the caller's index is the top three bits of a
   32-bit number. */
static const operation operations[8] = {op_add, op_sub, op_xor, op_rotate,
                                        op_mul, op_div, op_min, op_mix};

typedef int (*compare)(int32_t, int32_t);
static int ascending(int32_t a, int32_t b) { return a < b ? -1 : a > b; }
static int descending(int32_t a, int32_t b) { return ascending(b, a); }
/* Low bytes lie in 0 to 255, so their difference cannot overflow. 0x102 sorts before 0x005, as 2
   is below 5. */
static int by_low_byte_then_value(int32_t a, int32_t b) {
    int d = (a & 0xFF) - (b & 0xFF);
    return d ? d : ascending(a, b);
}

#define SORT_COUNT 150
static int32_t values[SORT_COUNT], scratch[SORT_COUNT];

/* Top-down merge sort; equal keys keep their order. */
static void merge_sort(int32_t *a, int32_t *tmp, int count, compare cmp) {
    if (count < 2) return;
    int half = count / 2;
    merge_sort(a, tmp, half, cmp);
    merge_sort(a + half, tmp, count - half, cmp);
    /* The right half wins only when strictly smaller, which keeps the sort stable. Both recursive
       calls can share tmp because each has copied its result back before this merge starts. */
    int i = 0, j = half, k = 0;
    while (i < half && j < count) tmp[k++] = cmp(a[j], a[i]) < 0 ? a[j++] : a[i++];
    while (i < half) tmp[k++] = a[i++];
    while (j < count) tmp[k++] = a[j++];
    for (k = 0; k < count; k++) a[k] = tmp[k];
}

/* A number reader as states: sign, digits, then a separator; each state returns the next. */
struct reader;
typedef struct state (*state_function)(struct reader *, char);
/* A C function type cannot name itself as its return type, so the pointer is wrapped in a struct. */
struct state { state_function next; };
struct reader {
    int32_t value, sign, count;
    uint32_t sum;
};

static struct state in_digits(struct reader *r, char c);
/* A minus sign leaves value alone, relying on it being 0 from the start or from in_digits. */
static struct state between(struct reader *r, char c) {
    if (c == '-') { r->sign = -1; return (struct state){in_digits}; }
    if (c >= '0' && c <= '9') { r->sign = 1; r->value = c - '0'; return (struct state){in_digits}; }
    return (struct state){between};
}
static struct state in_digits(struct reader *r, char c) {
    if (c >= '0' && c <= '9') {
        r->value = r->value * 10 + (c - '0');
        return (struct state){in_digits};
    }
    /* The character that ends a number is passed on to between, so a '-' right after a digit
       starts the next number. */
    r->sum = corpus_mix(r->sum, (uint32_t)(r->sign * r->value));
    r->count++;
    r->value = 0;
    return between(r, c);
}

uint32_t corpus_function_pointers(void) {
    uint32_t seed = 0x00C0FFEEu, h = 1;
    for (int i = 0; i < 500; i++) {
        uint32_t r = corpus_random(&seed);
        h = operations[r >> 29](h, r);
    }
    static const compare orders[3] = {ascending, descending, by_low_byte_then_value};
    for (int o = 0; o < 3; o++) {
        /* The arithmetic shift leaves values from -2048 to 2047. */
        for (int i = 0; i < SORT_COUNT; i++) values[i] = (int32_t)corpus_random(&seed) >> 20;
        merge_sort(values, scratch, SORT_COUNT, orders[o]);
        for (int i = 0; i < SORT_COUNT; i++) h = corpus_mix(h, (uint32_t)values[i]);
    }
    /* The trailing space is needed to close the last number, as only a non-digit adds it to the
       sum; the count ends at 8. */
    static const char text[] = "12 -7, 300;x-0 45  8 -99999 2147483 ";
    struct reader r = {0, 1, 0, 0};
    struct state s = {between};
    for (const char *c = text; *c; c++) s = s.next(&r, *c);
    return corpus_mix(corpus_mix(h, r.sum), (uint32_t)r.count);
}
