/* Records written field by field into a byte stream, big-endian and little-endian, so most
   words and longs land at odd offsets, then read back; and a bit-field record packed into and
   out of one long. The stream is bytes only: the 68000 cannot take a word or a long at an odd
   address, so every field must be moved byte by byte. */
#include "corpus.h"

#define STREAM_SIZE 1024

struct record {
    uint8_t tag;
    uint16_t count;
    uint32_t value;
    int16_t delta;
};

/* 3 + 7 + 13 + 9 bits: no field starts on a byte */
struct flags {
    unsigned kind : 3;
    unsigned level : 7;
    unsigned offset : 13;
    signed adjust : 9;
};

static uint8_t stream[STREAM_SIZE];

static uint8_t *put_be16(uint8_t *p, uint16_t v) {
    p[0] = (uint8_t)(v >> 8);
    p[1] = (uint8_t)v;
    return p + 2;
}
static uint8_t *put_be32(uint8_t *p, uint32_t v) {
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
    return p + 4;
}
static uint8_t *put_le32(uint8_t *p, uint32_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
    return p + 4;
}
static uint16_t get_be16(const uint8_t *p) { return (uint16_t)(p[0] << 8 | p[1]); }
static uint32_t get_be32(const uint8_t *p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}
static uint32_t get_le32(const uint8_t *p) {
    return (uint32_t)p[3] << 24 | (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
}

/* tag, count (big-endian), value (big-endian), delta (big-endian), value again (little-endian):
   13 bytes, so every other record starts at an odd offset */
static uint8_t *write_record(uint8_t *p, const struct record *r) {
    *p++ = r->tag;
    p = put_be16(p, r->count);
    p = put_be32(p, r->value);
    p = put_be16(p, (uint16_t)r->delta);
    return put_le32(p, r->value);
}

static const uint8_t *read_record(const uint8_t *p, struct record *r, uint32_t *check) {
    r->tag = *p++;
    r->count = get_be16(p);
    r->value = get_be32(p + 2);
    r->delta = (int16_t)get_be16(p + 6);
    *check = get_le32(p + 8);
    return p + 12;
}

static uint32_t pack_flags(struct flags f) {
    return (uint32_t)f.kind | (uint32_t)f.level << 3 | (uint32_t)f.offset << 10 |
           ((uint32_t)f.adjust & 0x1FF) << 23;
}

uint32_t corpus_serialise(void) {
    uint32_t seed = 0x5E41A115u, h = 0;
    uint8_t *p = stream + 1;   /* start odd */
    int written = 0;
    struct record r;
    while (p + 13 <= stream + STREAM_SIZE) {
        uint32_t x = corpus_random(&seed);
        r.tag = (uint8_t)x;
        r.count = (uint16_t)(x >> 8);
        r.value = corpus_random(&seed);
        r.delta = (int16_t)(x >> 16);
        p = write_record(p, &r);
        written++;
    }
    const uint8_t *q = stream + 1;
    for (int i = 0; i < written; i++) {
        uint32_t check;
        q = read_record(q, &r, &check);
        h = corpus_mix(h, r.tag);
        h = corpus_mix(h, r.count);
        h = corpus_mix(h, r.value ^ check);   /* both byte orders agree: 0 */
        h = corpus_mix(h, (uint32_t)(int32_t)r.delta);
    }
    h = corpus_mix(h, crc32_bytes(stream, STREAM_SIZE));
    /* The stream read as longs at every byte offset of its start. */
    for (int i = 0; i < 16; i++) h = corpus_mix(corpus_mix(h, get_be32(stream + i)), get_le32(stream + i));

    struct flags f = {0, 0, 0, 0};
    for (int i = 0; i < 64; i++) {
        uint32_t x = corpus_random(&seed);
        f.kind = x & 7;
        f.level = (x >> 3) & 0x7F;
        f.offset += (x >> 10) & 0x1FFF;   /* wraps at 13 bits */
        f.adjust = (int)((x >> 23) & 0xFF) - 128;
        h = corpus_mix(h, pack_flags(f));
        h = corpus_mix(h, (uint32_t)(f.adjust * (int)f.level));
    }
    return h;
}
