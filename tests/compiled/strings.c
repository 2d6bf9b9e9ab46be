/* String handling of its own: length, compare, copy, search, reverse, number parsing and
   word counting over a short text, plus whole-structure copies, which the compiler makes
   into calls of memcpy when they are large. */
#include "corpus.h"

/* corpus_strings folds the outcome of small byte-by-byte string routines into one hash, whose
   value depends on the order of the steps. The sample is copied to buffer, reversed for a checksum
   and reversed back for a comparison; later passes over the sample count words, parse numbers and
   locate commas. The strings must be terminated, and text_copy leaves it to its caller to provide
   enough room. */
static int text_length(const char *s) {
    int n = 0;
    while (s[n]) n++;
    return n;
}

static int text_compare(const char *a, const char *b) {
    while (*a && *a == *b) a++, b++;
    /* The casts order bytes above 127 the same whether char is signed or not. The difference
       itself is hashed, not just its sign: "alphabet" against "alpha" gives 'b' - 0 = 98. */
    return (uint8_t)*a - (uint8_t)*b;
}

static char *text_copy(char *d, const char *s) {
    char *start = d;
    while ((*d++ = *s++)) continue;
    return start;
}

static const char *text_find(const char *s, char c) {
    for (; *s; s++)
        if (*s == c) return s;
    return 0;
}

static void text_reverse(char *s) {
    /* An empty string gives j = -1, so nothing is swapped. */
    for (int i = 0, j = text_length(s) - 1; i < j; i++, j--) {
        char t = s[i];
        s[i] = s[j];
        s[j] = t;
    }
}

/* Optional sign, then decimal digits, or hexadecimal after "0x". */
static int32_t text_number(const char *s, const char **end) {
    int negative = *s == '-';
    if (*s == '-' || *s == '+') s++;
    uint32_t v = 0;
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        for (s += 2;; s++) {
            char c = *s;
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (d < 0) break;
            v = v << 4 | (uint32_t)d;
        }
    } else {
        for (; *s >= '0' && *s <= '9'; s++) v = v * 10 + (uint32_t)(*s - '0');
    }
    *end = s;
    /* Negating as unsigned avoids signed overflow: -42 becomes 0xFFFFFFD6. */
    return (int32_t)(negative ? 0u - v : v);
}

struct entry {
    char name[24];
    int32_t numbers[20];
    uint16_t flags;
};

static const char sample[] =
    "Seventeen files at their sizes; 0x1F banks, -42 lines and +1234567 cycles.\n"
    "The watchdog waits 8 frames, the timer counts 0xBEEF, and 99 balls bounce.";

static struct entry entries[4];
static char buffer[256];

uint32_t corpus_strings(void) {
    uint32_t h = (uint32_t)text_length(sample);
    text_copy(buffer, sample);
    text_reverse(buffer);
    h = corpus_mix(h, crc32_bytes((const uint8_t *)buffer, (uint32_t)text_length(buffer)));
    text_reverse(buffer);
    h = corpus_mix(h, (uint32_t)text_compare(buffer, sample));

    int words = 0, in_word = 0;
    for (const char *s = sample; *s; s++) {
        int letter = (*s >= 'a' && *s <= 'z') || (*s >= 'A' && *s <= 'Z');
        /* Digits end a word, so "0x1F" counts as two, x and F. */
        if (letter && !in_word) words++;
        in_word = letter;
    }
    h = corpus_mix(h, (uint32_t)words);

    for (const char *s = sample; *s;) {
        /* A sign counts only with a digit after it, so text_number consumes at least one character
           and the loop advances. */
        if ((*s >= '0' && *s <= '9') || ((*s == '-' || *s == '+') && s[1] >= '0' && s[1] <= '9')) {
            h = corpus_mix(h, (uint32_t)text_number(s, &s));
        } else {
            s++;
        }
    }
    for (const char *s = text_find(sample, ','); s; s = text_find(s + 1, ','))
        h = corpus_mix(h, (uint32_t)(s - sample));

    static const char *const names[] = {"alpha", "beta", "gamma", "alphabet"};
    for (int i = 0; i < 4; i++) {
        text_copy(entries[i].name, names[i]);
        for (int k = 0; k < 20; k++) entries[i].numbers[k] = i * 100 + k;
        entries[i].flags = (uint16_t)(0x1111 * i);
    }
    /* After the exchange entries[0] holds "gamma", numbers from 200 and flags 0x2222, so a faulty
       copy changes the hash below. */
    struct entry copy = entries[2];   /* whole structures copied */
    entries[2] = entries[0];
    entries[0] = copy;
    for (int i = 0; i < 4; i++) {
        h = corpus_mix(h, (uint32_t)text_compare(entries[i].name, "alpha"));
        h = corpus_mix(h, (uint32_t)entries[i].numbers[19] ^ entries[i].flags);
    }
    return h;
}
