// ROM loading: whole files, the program ROM image by its layout, the interleaved sprite image.
#include "host/rom_loader.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/os/os.h"

// Turns files on disk into heap buffers that the caller owns. The whole-file reader is the base:
// both image builders call it for one file at a time, copy the bytes into a zeroed image of the
// size the game descriptor gives, and free the file again. A file that cannot be read or does not
// fit prints a line and comes back as nullptr, with the buffers taken so far freed. Running out of
// memory ends the process instead, so callers do not test the allocators.
constexpr size_t rom_path_size = 1024;

[[noreturn]] static void out_of_memory(size_t size) {
    fprintf(stderr, "error: out of memory (%zu bytes)\n", size);
    exit(1);
}

// Zero bytes are asked for as one, so an empty ROM still gets a buffer of its own.
void* host_alloc(size_t size) {
    void* p = malloc(size ? size : 1);
    if (!p) out_of_memory(size);
    return p;
}

void* host_calloc(size_t size) {
    void* p = calloc(size ? size : 1, 1);
    if (!p) out_of_memory(size);
    return p;
}

void* host_realloc(void* old, size_t size) {
    // realloc with size 0 may free the block and return null, which would pass here for a lack of
    // memory; one byte avoids that.
    void* p = realloc(old, size ? size : 1);
    if (!p) out_of_memory(size);
    return p;
}

// The size of an open ROM file, or -1 after a line that names the file and says why not.
static long rom_file_size(FILE* f, const char* path) {
    // Starting at -1 sends a failed seek to the end into the same error branch as a failed ftell.
    // The second seek rewinds, so the caller reads from byte 0.
    long length = -1;
    if (fseek(f, 0, SEEK_END) == 0) length = ftell(f);
    if (length < 0 || fseek(f, 0, SEEK_SET) != 0) {
        fprintf(stderr, "error: cannot read %s: %s\n", path, strerror(errno));
        return -1;
    }
    // The size is taken as a signed 32-bit number: a larger file has no usable size.
    if (length > INT32_MAX) {
        fprintf(stderr, "error: %s holds %ld bytes, more than a ROM file can\n", path, length);
        return -1;
    }
    return length;
}

uint8_t* read_rom_file(const char* dir, const char* name, uint64_t* size) {
    char path[rom_path_size];
    snprintf(path, sizeof path, "%s/%s", dir, name);
    const char* kind = nullptr;
    FILE* f = os_open_regular_file(path, &kind);
    if (!f) {
        if (kind) fprintf(stderr, "error: %s is not a regular file (%s)\n", path, kind);
        else fprintf(stderr, "error: cannot open %s\n", path);
        return nullptr;
    }
    long length = rom_file_size(f, path);
    if (length < 0) {
        fclose(f);
        return nullptr;
    }
    // An empty file also gets a buffer, with size 0, so nullptr from here means failure and
    // nothing else.
    uint8_t* data = static_cast<uint8_t*>(host_alloc(size_t(length)));
    size_t got = fread(data, 1, size_t(length), f);
    if (got != size_t(length)) {
        // A short read without a stream error means the file ended before the size measured above,
        // for instance because it shrank in between.
        if (ferror(f)) fprintf(stderr, "error: cannot read %s: %s\n", path, strerror(errno));
        else fprintf(stderr, "error: %s ended after %zu of its %ld bytes\n", path, got, length);
        fclose(f);
        free(data);
        return nullptr;
    }
    fclose(f);
    *size = uint64_t(length);
    return data;
}

void swap_bytes16(uint8_t* data, uint64_t length) {
    // The test is i + 1 < length because length - 1 would wrap at length 0. Three bytes 12 34 56
    // become 34 12 56.
    for (uint64_t i = 0; i + 1 < length; i += 2) {
        uint8_t t = data[i];
        data[i] = data[i + 1];
        data[i + 1] = t;
    }
}

uint8_t* load_program_rom(const char* dir, const game_descriptor* game) {
    // Zero-filled, so stretches that no layout row covers read as 0.
    uint8_t* image = static_cast<uint8_t*>(host_calloc(game->program_rom_size));
    for (int i = 0; i < max_layout_rows && game->program_layout[i].file; i++) {
        const rom_layout_entry& row = game->program_layout[i];
        uint64_t size = 0;
        uint8_t* file = read_rom_file(dir, row.file, &size);
        if (!file) {
            free(image);
            return nullptr;
        }
        // The casts make both sums 64 bits wide, so a large offset cannot wrap past the check. A
        // row with src_offset 0x80000 and length 0x80000 needs a file of at least 0x100000 bytes.
        if (uint64_t(row.src_offset) + row.length > size ||
            uint64_t(row.dst_offset) + row.length > game->program_rom_size) {
            fprintf(stderr, "error: %s is smaller than the layout expects\n", row.file);
            free(file);
            free(image);
            return nullptr;
        }
        memcpy(image + row.dst_offset, file + row.src_offset, row.length);
        // Swapped in the image after the copy, so only this row's range changes and other rows
        // keep their byte order.
        if (row.swap16) swap_bytes16(image + row.dst_offset, row.length);
        free(file);
    }
    return image;
}

// Whether a pair of sprite files can be interleaved at offset; when not, a line that names
// both files and gives their sizes.
static bool sprite_pair_fits(const game_descriptor* game, int pair, uint64_t even_size,
                             uint64_t odd_size, uint64_t offset) {
    const char* even = game->sprite_files[2 * pair];
    const char* odd = game->sprite_files[2 * pair + 1];
    if (even_size != odd_size) {
        fprintf(stderr, "error: %s and %s differ in size (%llu and %llu bytes)\n", even, odd,
                (unsigned long long)even_size, (unsigned long long)odd_size);
        return false;
    }
    // A pair fills twice the size of one file: two 1 MB files at offset 2 MB need an image of at
    // least 4 MB.
    if (offset + 2 * even_size > game->sprite_rom_size) {
        fprintf(stderr,
                "error: %s and %s (%llu bytes each) do not fit in the sprite ROM image: "
                "%llu bytes from offset %llu, %llu in all\n",
                even, odd, (unsigned long long)even_size, (unsigned long long)(2 * even_size),
                (unsigned long long)offset, (unsigned long long)game->sprite_rom_size);
        return false;
    }
    return true;
}

uint8_t* load_sprite_roms(const char* dir, const game_descriptor* game) {
    uint8_t* image = static_cast<uint8_t*>(host_calloc(game->sprite_rom_size));
    uint64_t offset = 0;
    for (int p = 0; p < max_sprite_pairs && game->sprite_files[2 * p]; p++) {
        uint64_t even_size = 0, odd_size = 0;
        uint8_t* even = read_rom_file(dir, game->sprite_files[2 * p], &even_size);
        uint8_t* odd = read_rom_file(dir, game->sprite_files[2 * p + 1], &odd_size);
        // Both files are read before this test, so two missing files give two messages. The size
        // check runs only when both buffers exist.
        bool fits = even && odd && sprite_pair_fits(game, p, even_size, odd_size, offset);
        if (!fits) {
            free(even);
            free(odd);
            free(image);
            return nullptr;
        }
        uint8_t* out = image + offset;
        for (uint64_t k = 0; k < even_size; k++) {
            // Even bytes A0 A1 and odd bytes B0 B1 come out as A0 B0 A1 B1.
            out[2 * k] = even[k];
            out[2 * k + 1] = odd[k];
        }
        free(even);
        free(odd);
        offset += 2 * even_size;
    }
    return image;
}
