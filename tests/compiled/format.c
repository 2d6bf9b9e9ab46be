/* A printf-like formatter into a buffer: %d %i %u %x %X %o %c %s %% with the flags '-' and
   '0', a field width and, for %s, a precision. Digits come from dividing by the base, so the
   compiler's divide routines run for every digit. The result sums up a page of formatted
   lines. */
#include <stdarg.h>

#include "corpus.h"

/* Formats values into a caller's buffer, then hashes a page of the result. format_list walks the
   format string, turns a number or character into a short local text and pads it through
   put_padded, while strings go there directly; every character ends up in put, which alone
   advances the length. That length runs on past the end of the buffer, so the return value is the
   full length even when the text was cut. corpus_format relies on this to place each line right
   after the last. */
#define PAGE_SIZE 3072

struct sink {
    char *out;
    int size, length;   /* length counts every character, stored or not */
};

/* The last byte is kept back for the terminator, so with a size of 0 or 1 nothing is stored but
   the length still grows. */
static void put(struct sink *s, char c) {
    if (s->length < s->size - 1) s->out[s->length] = c;
    s->length++;
}

/* A width smaller than the length adds nothing and never cuts the text. Padding on the right
   ignores pad, since zeros after a number would change its value. */
static void put_padded(struct sink *s, const char *text, int length, int width, int left,
                       char pad) {
    if (!left)
        for (int i = length; i < width; i++) put(s, pad);
    for (int i = 0; i < length; i++) put(s, text[i]);
    if (left)
        for (int i = length; i < width; i++) put(s, ' ');
}

/* Digits appear lowest first, hence the reversal. The do loop gives "0" for zero, and 12 places
   hold the longest case, 11 octal digits. */
static int digits(char *out, uint32_t value, uint32_t base, int upper) {
    const char *set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char reversed[12];
    int n = 0;
    do {
        reversed[n++] = set[value % base];
        value /= base;
    } while (value);
    for (int i = 0; i < n; i++) out[i] = reversed[n - 1 - i];
    return n;
}

static int format_list(char *out, int size, const char *f, va_list args) {
    struct sink s = {out, size, 0};
    for (; *f; f++) {
        if (*f != '%') {
            put(&s, *f);
            continue;
        }
        int left = 0, zero = 0, width = 0, precision = -1;
        /* Leading zeros are consumed here as flags, so the width starts at a nonzero digit. */
        for (f++; *f == '-' || *f == '0'; f++) *f == '-' ? (left = 1) : (zero = 1);
        for (; *f >= '0' && *f <= '9'; f++) width = width * 10 + (*f - '0');
        if (*f == '.')
            for (precision = 0, f++; *f >= '0' && *f <= '9'; f++)
                precision = precision * 10 + (*f - '0');
        char text[16];
        int n = 0;
        switch (*f) {
        case 'd':
        case 'i': {
            int32_t v = va_arg(args, int);
            /* Negating as unsigned keeps the most negative value defined: its magnitude comes out
               as 2147483648. */
            uint32_t magnitude = v < 0 ? 0u - (uint32_t)v : (uint32_t)v;
            if (v < 0) text[n++] = '-';
            n += digits(text + n, magnitude, 10, 0);
            /* For -42 under %08d, the sign goes out first and "42" is padded to width 7, giving
               "-0000042". */
            if (zero && !left && v < 0) {   /* the sign goes before the zeros */
                put(&s, '-');
                put_padded(&s, text + 1, n - 1, width - 1, 0, '0');
                continue;
            }
            break;
        }
        case 'u': n = digits(text, va_arg(args, unsigned), 10, 0); break;
        case 'x': n = digits(text, va_arg(args, unsigned), 16, 0); break;
        case 'X': n = digits(text, va_arg(args, unsigned), 16, 1); break;
        case 'o': n = digits(text, va_arg(args, unsigned), 8, 0); break;
        case 'c': text[n++] = (char)va_arg(args, int); break;
        case 's': {
            const char *str = va_arg(args, const char *);
            int length = 0;
            while (str[length] && (precision < 0 || length < precision)) length++;
            put_padded(&s, str, length, width, left, ' ');
            continue;
        }
        case '%': text[n++] = '%'; break;
        /* A lone % at the end of the format also lands here, on the terminating zero, so the loop
           never steps past it. */
        default: return -1;   /* an unknown conversion: nothing sensible to print */
        }
        put_padded(&s, text, n, width, left, zero && !left ? '0' : ' ');
    }
    if (s.size > 0) s.out[s.length < s.size ? s.length : s.size - 1] = 0;
    return s.length;
}

int format_text(char *out, int size, const char *format, ...) {
    va_list args;
    va_start(args, format);
    int n = format_list(out, size, format, args);
    va_end(args);
    return n;
}

static char page[PAGE_SIZE];
static const char *const names[] = {"", "a", "delta", "the quick brown fox"};

uint32_t corpus_format(void) {
    uint32_t seed = 0xF0F0A5A5u, h = 0;
    int at = 0;
    /* A line takes at most 96 characters, so the 200 bytes held back leave room for it and for the
       extremes below. */
    for (int line = 0; line < 40 && at < PAGE_SIZE - 200; line++) {
        uint32_t r = corpus_random(&seed);
        int32_t v = (int32_t)r >> (line % 29);
        int n = format_text(page + at, PAGE_SIZE - at, "%3d|%-8i|%08d|%u|%x|%X|%o|%c|%10.4s|%-6s|%%\n",
                            line, v, -(v / 7), r, r, r >> 3, r & 0xFFF, 'A' + line % 26,
                            names[line & 3], names[(line >> 2) & 3]);
        h = corpus_mix(h, (uint32_t)n);
        at += n;
    }
    /* Extremes, and a buffer too short for the text. */
    at += format_text(page + at, PAGE_SIZE - at, "%d %d %u %x %o\n", (int32_t)0x80000000u,
                      (int32_t)0x7FFFFFFF, 0xFFFFFFFFu, 0u, 0xFFFFFFFFu);
    char small[8];
    /* The full text has 16 characters; small keeps "truncat" and the terminator, so all 8 bytes
       hashed next are set. */
    h = corpus_mix(h, (uint32_t)format_text(small, sizeof small, "%s=%d", "truncated", 123456));
    h = corpus_mix(h, crc32_bytes((const uint8_t *)small, sizeof small));
    return corpus_mix(h, crc32_bytes((const uint8_t *)page, (uint32_t)at));
}
