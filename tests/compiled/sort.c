/* Three sorts of pseudo-random signed numbers: insertion sort, quicksort (recursive, median of
   three) and heapsort. Each result sums up the sorted array and whether it is in order. */
#include "corpus.h"

/* Each corpus_sort_ function refills the one shared array from its own fixed seed, sorts it in
   place and returns a hash of it, so no result depends on which sort ran before. quick_sort hands
   short ranges to insertion_sort, and heap_sort does its work through sift_down. */
#define SMALL_COUNT 96
#define LARGE_COUNT 400

static int32_t numbers[LARGE_COUNT];

static void fill(int32_t *a, int count, uint32_t seed) {
    /* The shift count cycles through 0 to 15, so values range from full 32-bit numbers down to
       17-bit ones. */
    for (int i = 0; i < count; i++) a[i] = (int32_t)corpus_random(&seed) >> (i & 15);
}

static uint32_t summary(const int32_t *a, int count) {
    uint32_t h = (uint32_t)count, unordered = 0;
    for (int i = 0; i < count; i++) {
        h = corpus_mix(h, (uint32_t)a[i]);
        if (i > 0 && a[i - 1] > a[i]) unordered++;
    }
    return corpus_mix(h, unordered);
}

static void insertion_sort(int32_t *a, int count) {
    for (int i = 1; i < count; i++) {
        int32_t v = a[i];
        int j = i;
        for (; j > 0 && a[j - 1] > v; j--) a[j] = a[j - 1];
        a[j] = v;
    }
}

static void swap(int32_t *a, int i, int j) {
    int32_t t = a[i];
    a[i] = a[j];
    a[j] = t;
}

static void quick_sort(int32_t *a, int lo, int hi) {
    /* Both bounds are inclusive: ten or more elements are partitioned, nine or fewer fall through
       to the insertion sort. */
    while (hi - lo > 8) {
        int mid = lo + (hi - lo) / 2;
        if (a[mid] < a[lo]) swap(a, mid, lo);
        if (a[hi] < a[lo]) swap(a, hi, lo);
        if (a[hi] < a[mid]) swap(a, hi, mid);
        /* The pivot is copied because the swaps may move a[mid]. The three exchanges leave a[lo]
           <= pivot <= a[hi], which stops the first scans without a bounds test. */
        int32_t pivot = a[mid];
        int i = lo, j = hi;
        while (i <= j) {
            while (a[i] < pivot) i++;
            while (a[j] > pivot) j--;
            /* Keys equal to the pivot are swapped too, so both indexes move on and equal keys
               spread over both sides. */
            if (i <= j) swap(a, i++, j--);
        }
        /* Recurse into the smaller side, loop on the larger: the stack stays shallow. */
        if (j - lo < hi - i) {
            quick_sort(a, lo, j);
            lo = i;
        } else {
            quick_sort(a, i, hi);
            hi = j;
        }
    }
    insertion_sort(a + lo, hi - lo + 1);
}

static void sift_down(int32_t *a, int root, int count) {
    for (;;) {
        int child = 2 * root + 1;
        if (child >= count) return;
        if (child + 1 < count && a[child + 1] > a[child]) child++;
        if (a[root] >= a[child]) return;
        swap(a, root, child);
        root = child;
    }
}

static void heap_sort(int32_t *a, int count) {
    /* Starts at the last parent: for 400 elements that is 199, whose only child is 399. */
    for (int i = count / 2 - 1; i >= 0; i--) sift_down(a, i, count);
    for (int end = count - 1; end > 0; end--) {
        swap(a, 0, end);
        sift_down(a, 0, end);
    }
}

uint32_t corpus_sort_insertion(void) {
    fill(numbers, SMALL_COUNT, 0x1234567u);
    insertion_sort(numbers, SMALL_COUNT);
    return summary(numbers, SMALL_COUNT);
}

uint32_t corpus_sort_quick(void) {
    fill(numbers, LARGE_COUNT, 0xCAFEF00Du);
    for (int i = 0; i < LARGE_COUNT; i += 7) numbers[i] = 42;   /* many equal keys */
    quick_sort(numbers, 0, LARGE_COUNT - 1);
    return summary(numbers, LARGE_COUNT);
}

uint32_t corpus_sort_heap(void) {
    fill(numbers, LARGE_COUNT, 0x0BADBEEFu);
    heap_sort(numbers, LARGE_COUNT);
    return summary(numbers, LARGE_COUNT);
}
