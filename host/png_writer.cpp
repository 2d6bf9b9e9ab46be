// PNG screenshots without a compression library: RGB rows in stored deflate blocks.
#include <cstdlib>
#include <cstring>

#include "host/frontend.h"

static uint32_t crc32_table[256];

uint32_t crc32_update(uint32_t crc, const uint8_t* data, size_t length) {
    if (crc32_table[1] == 0) {
        for (uint32_t n = 0; n < 256; n++) {
            uint32_t c = n;
            for (int k = 0; k < 8; k++) c = (c >> 1) ^ ((c & 1) ? 0xEDB88320u : 0u);
            crc32_table[n] = c;
        }
    }
    uint32_t c = ~crc;
    for (size_t i = 0; i < length; i++) c = crc32_table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return ~c;
}

static void put_be32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

void png_write_chunk(FILE* f, const char type[4], const uint8_t* data, uint32_t length) {
    uint8_t head[8];
    put_be32(head, length);
    memcpy(head + 4, type, 4);
    fwrite(head, 1, 8, f);
    if (length) fwrite(data, 1, length, f);
    uint8_t crc[4];
    put_be32(crc, crc32_update(crc32_update(0, head + 4, 4), data, length));
    fwrite(crc, 1, 4, f);
}

constexpr size_t stored_block_max = 65535;

int write_png(const char* path, const uint32_t* pixels, int width, int height) {
    // Both buffers first: a screenshot that finds no memory is one that cannot be written.
    size_t row_bytes = 3 * size_t(width) + 1;
    size_t raw_size = size_t(height) * row_bytes;
    size_t blocks = raw_size / stored_block_max + 1;
    uint8_t* raw = static_cast<uint8_t*>(malloc(raw_size + 1));
    uint8_t* z = static_cast<uint8_t*>(malloc(raw_size + 5 * blocks + 6));
    FILE* f = raw && z ? fopen(path, "wb") : nullptr;
    if (!f) {
        free(raw);
        free(z);
        return -1;
    }
    static const uint8_t signature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    fwrite(signature, 1, 8, f);
    // IHDR: width, height, bit depth 8, colour type 2 (RGB), compression, filter, interlace 0
    uint8_t ihdr[13] = {};
    put_be32(ihdr, uint32_t(width));
    put_be32(ihdr + 4, uint32_t(height));
    ihdr[8] = 8;
    ihdr[9] = 2;
    png_write_chunk(f, "IHDR", ihdr, sizeof ihdr);

    // Raw image data: per row the filter type 0, then R, G, B of every pixel.
    uint8_t* r = raw;
    for (int y = 0; y < height; y++) {
        *r++ = 0;
        for (int x = 0; x < width; x++) {
            uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
            *r++ = uint8_t(p >> 16);
            *r++ = uint8_t(p >> 8);
            *r++ = uint8_t(p);
        }
    }

    // zlib stream: header 78 01, stored blocks (BFINAL, LEN, ~LEN, data), Adler-32.
    size_t n = 0;
    z[n++] = 0x78;
    z[n++] = 0x01;
    size_t offset = 0;
    do {
        size_t len = raw_size - offset < stored_block_max ? raw_size - offset : stored_block_max;
        z[n++] = offset + len == raw_size ? 1 : 0;
        z[n++] = uint8_t(len);
        z[n++] = uint8_t(len >> 8);
        z[n++] = uint8_t(~len);
        z[n++] = uint8_t(~len >> 8);
        memcpy(z + n, raw + offset, len);
        n += len;
        offset += len;
    } while (offset < raw_size);
    uint32_t a = 1, b = 0;
    for (size_t i = 0; i < raw_size; i++) {
        a = (a + raw[i]) % 65521;
        b = (b + a) % 65521;
    }
    put_be32(z + n, b << 16 | a);
    n += 4;

    png_write_chunk(f, "IDAT", z, uint32_t(n));
    png_write_chunk(f, "IEND", nullptr, 0);
    free(raw);
    free(z);
    // Written only when every write and the close went through.
    bool failed = ferror(f) != 0;
    if (fclose(f) != 0) failed = true;
    return failed ? -1 : 0;
}
