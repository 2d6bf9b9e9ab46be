/* Checksums over a 4 KB block of pseudo-random bytes: CRC-32 (reflected, polynomial
   $EDB88320, table built at run time), CRC-16 (CCITT polynomial $1021, initial $FFFF, bit by
   bit) and Adler-32 (modulo 65521, folded every 5552 bytes). */
#include "corpus.h"

#define BLOCK_SIZE 4096
#define ADLER_MODULUS 65521u
#define ADLER_RUN 5552u   /* the longest run whose sums cannot overflow 32 bits */

static uint8_t block[BLOCK_SIZE];
static uint32_t crc32_table[256];
static int crc32_table_ready;

static void fill_block(uint32_t seed) {
    for (int i = 0; i < BLOCK_SIZE; i++) block[i] = (uint8_t)(corpus_random(&seed) >> 11);
}

uint32_t crc32_bytes(const uint8_t *data, uint32_t length) {
    if (!crc32_table_ready) {
        for (uint32_t n = 0; n < 256; n++) {
            uint32_t c = n;
            for (int k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            crc32_table[n] = c;
        }
        crc32_table_ready = 1;
    }
    uint32_t crc = 0xFFFFFFFFu;
    for (uint32_t i = 0; i < length; i++) crc = crc32_table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

uint16_t crc16_bytes(const uint8_t *data, uint32_t length) {
    uint16_t crc = 0xFFFF;
    for (uint32_t i = 0; i < length; i++) {
        crc ^= (uint16_t)(data[i] << 8);
        for (int k = 0; k < 8; k++)
            crc = crc & 0x8000 ? (uint16_t)(crc << 1 ^ 0x1021) : (uint16_t)(crc << 1);
    }
    return crc;
}

uint32_t adler32_bytes(const uint8_t *data, uint32_t length) {
    uint32_t a = 1, b = 0;
    while (length > 0) {
        uint32_t run = length < ADLER_RUN ? length : ADLER_RUN;
        length -= run;
        while (run--) {
            a += *data++;
            b += a;
        }
        a %= ADLER_MODULUS;
        b %= ADLER_MODULUS;
    }
    return b << 16 | a;
}

/* Each checksum over the whole block, over prefixes of odd and even lengths, and over a
   block of zeros and of $FF bytes. */
static uint32_t run_checksum(uint32_t (*sum)(const uint8_t *, uint32_t), uint32_t seed) {
    fill_block(seed);
    uint32_t h = sum(block, BLOCK_SIZE);
    for (uint32_t n = 0; n < 64; n += 5) h = corpus_mix(h, sum(block + n, n * 3));
    for (int i = 0; i < 256; i++) block[i] = 0;
    h = corpus_mix(h, sum(block, 256));
    for (int i = 0; i < 256; i++) block[i] = 0xFF;
    return corpus_mix(h, sum(block, 256));
}

static uint32_t crc16_as_32(const uint8_t *data, uint32_t length) {
    return crc16_bytes(data, length);
}

uint32_t corpus_crc32(void) { return run_checksum(crc32_bytes, 0x5EED0001u); }
uint32_t corpus_crc16(void) { return run_checksum(crc16_as_32, 0x5EED0002u); }
uint32_t corpus_adler32(void) {
    /* A block of $FF bytes takes the sums near 2^31 before the modulo. */
    uint32_t h = run_checksum(adler32_bytes, 0x5EED0003u);
    for (int i = 0; i < BLOCK_SIZE; i++) block[i] = 0xFF;
    for (int pass = 0; pass < 3; pass++) h = corpus_mix(h, adler32_bytes(block, BLOCK_SIZE));
    return h;
}
