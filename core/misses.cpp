// Missed entry points, the interpreted-code profile and the end-of-run report.
//
// Every address the dispatcher had to interpret because no routine starts there is a gap in
// the translation. The gaps go to miss_list (once per dispatch slot, through seen_bitmap)
// and, at exit, into the entry-point list that the translator reads on its next run: one
// "%06X" address per line, strictly ascending.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cpu_state.h"
#include "core/exec.h"
#include "core/verify.h"
#include "platform/m68k/m68k.h"
#include "platform/os/os.h"

uint32_t miss_list[miss_list_size];
uint64_t miss_count;
profile_slot profile_table[profile_table_size];

namespace {

constexpr uint32_t profile_hash_multiplier = 0xFFFFF9B1;   // -1615
constexpr uint32_t profile_index_mask = profile_table_size - 1;
constexpr int profile_rows = 20;
constexpr size_t disasm_text_size = 128;
constexpr int line_buffer_size = 64;   // longer lines are read in pieces
constexpr uint64_t merge_headroom = 4096;
constexpr size_t list_path_size = 4096;

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// One line of the list, read the way the C library reads base-16 numbers with 32-bit
// unsigned longs: leading white space, an optional sign, an optional "0x", then hex digits
// up to the first other character. A minus negates modulo 2^32; a value past 32 bits is
// 2^32 - 1. False when the line holds no digit.
bool parse_list_line(const char* s, uint32_t* out) {
    while (is_space(*s)) s++;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && hex_digit(s[2]) >= 0) s += 2;
    if (hex_digit(*s) < 0) return false;
    uint64_t value = 0;
    bool overflow = false;
    for (; hex_digit(*s) >= 0; s++) {
        value = value << 4 | uint64_t(hex_digit(*s));
        if (value > 0xFFFFFFFFu) overflow = true, value &= 0xFFFFFFFFu;
    }
    if (overflow) *out = 0xFFFFFFFFu;
    else *out = negative ? uint32_t(0u - uint32_t(value)) : uint32_t(value);
    return true;
}

struct u32_buffer {
    uint32_t* data;
    uint64_t count, capacity;
};

bool append(u32_buffer& b, uint32_t v) {
    if (b.count == b.capacity) {
        uint64_t grown = b.capacity * 2;
        void* p = realloc(b.data, grown * sizeof(uint32_t));
        if (!p) return false;
        b.data = static_cast<uint32_t*>(p);
        b.capacity = grown;
    }
    b.data[b.count++] = v;
    return true;
}

// The old list's addresses appended to b. A list that does not exist yet is empty; one that
// exists but cannot be read is an error, so that the merge never drops what it could not read.
bool read_list(const char* path, u32_buffer& b) {
    const char* kind = nullptr;
    FILE* f = os_open_regular_file(path, &kind);
    if (!f && kind) {
        fprintf(stderr, "error: %s is not a regular file (%s)\n", path, kind);
        return false;
    }
    if (!f && errno == ENOENT) return true;   // no list yet
    if (!f) {
        fprintf(stderr, "error: cannot read %s: %s\n", path, strerror(errno));
        return false;
    }
    char line[line_buffer_size];
    bool ok = true;
    uint32_t v;
    while (ok && fgets(line, sizeof line, f))
        if (parse_list_line(line, &v)) ok = append(b, v);
    if (ok && ferror(f)) {
        fprintf(stderr, "error: cannot read %s: %s\n", path, strerror(errno));
        ok = false;
    } else if (!ok) {
        fprintf(stderr, "error: cannot merge into %s: %s\n", path, strerror(ENOMEM));
    }
    fclose(f);
    return ok;
}

// The sorted buffer, each value once, into a new file that replaces the list only when all of
// it is on the disk: a full disk or a run killed halfway leaves the old list as it was.
bool write_list(const char* path, const u32_buffer& b, size_t* lines) {
    char tmp_path[list_path_size];
    FILE* f = os_create_replacement(path, tmp_path, sizeof tmp_path);
    if (!f) {
        fprintf(stderr, "error: cannot write %s: %s\n", path, strerror(errno));
        return false;
    }
    *lines = 0;
    int write_error = 0;   // the first failed write's reason (a full disk, say)
    for (uint64_t i = 0; i < b.count; i++) {
        if (i > 0 && b.data[i] == b.data[i - 1]) continue;
        if (fprintf(f, "%06X\n", b.data[i]) < 0 && !write_error) write_error = errno;
        ++*lines;
    }
    if (os_close_to_disk(f) != 0 || os_replace_file(tmp_path, path) != 0) {
        int e = write_error ? write_error : errno;
        remove(tmp_path);
        fprintf(stderr, "error: cannot write %s: %s\n", path, strerror(e));
        return false;
    }
    return true;
}

void print_profile() {
    for (int row = 0; row < profile_rows; row++) {
        profile_slot* best = nullptr;
        for (auto& slot : profile_table)
            if (slot.count > 0 && (!best || slot.count > best->count)) best = &slot;
        if (!best) return;
        char text[disasm_text_size] = "";
        m68k_disassemble(text, best->pc, M68K_CPU_TYPE_68000);
        fprintf(stderr, "[profile] %10llu interpreted from $%06X  %s\n",
                (unsigned long long)best->count, best->pc, text);
        best->count = 0;
    }
}

}   // namespace

void exec_misses_clear() {
    miss_count = 0;
    for (auto& slot : profile_table) slot = {};
}

void exec_record_miss(uint32_t pc) {
    recompiled_routine** slot = exec_lookup(pc);
    if (!slot) return;
    uint64_t bit = uint64_t(slot - dispatch_slots);
    uint8_t mask = uint8_t(1u << (bit % 8));
    if (seen_bitmap[bit / 8] & mask) return;
    seen_bitmap[bit / 8] |= mask;
    if (miss_count < miss_list_size) miss_list[miss_count++] = pc & 0xFFFFFE;
}

// Open addressing with a multiplicative hash and linear probing; a slot with count 0 is
// free whatever its pc. A full table drops the entry.
void exec_profile_update(uint32_t entry, uint64_t n) {
    uint32_t i = (entry * profile_hash_multiplier) & profile_index_mask;
    for (uint32_t probe = 0; probe < profile_table_size; probe++) {
        profile_slot& s = profile_table[i];
        if (s.count == 0 || s.pc == entry) {
            s.pc = entry;
            s.count += n;
            return;
        }
        i = (i + 1) & profile_index_mask;
    }
}

void exec_report() {
    if (verify_enabled)
        fprintf(stderr, "[verify] %llu blocks checked, %llu mismatches\n",
                (unsigned long long)verify_blocks_checked, (unsigned long long)verify_mismatches);
    if (getenv("JQ_PROFILE")) print_profile();
    uint64_t all = total_native_insns + total_interp_insns;
    double share = all ? double(total_native_insns) * 100.0 / double(all) : 0.0;
    fprintf(stderr,
            "[exec] native blocks %llu, native instructions %llu, interpreted instructions %llu "
            "(%.2f%% native), %zu uncovered entry points\n",
            (unsigned long long)total_native_blocks, (unsigned long long)total_native_insns,
            (unsigned long long)total_interp_insns, share, size_t(miss_count));
}

int compare_u32(const void* a, const void* b) {
    uint32_t x = *static_cast<const uint32_t*>(a), y = *static_cast<const uint32_t*>(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

// Merges this run's misses into the list at path: the old contents and the new addresses,
// sorted, each once. Any failure prints an "error: " line and leaves the old list untouched.
int dump_misses(const char* path) {
    u32_buffer b{nullptr, 0, miss_count + merge_headroom};
    b.data = static_cast<uint32_t*>(malloc(b.capacity * sizeof(uint32_t)));
    if (!b.data) {
        fprintf(stderr, "error: cannot merge into %s: %s\n", path, strerror(ENOMEM));
        return -1;
    }
    bool ok = read_list(path, b);   // reports its own failures
    bool appended = true;
    for (uint64_t i = 0; ok && appended && i < miss_count; i++) appended = append(b, miss_list[i]);
    if (!appended) {
        fprintf(stderr, "error: cannot merge into %s: %s\n", path, strerror(ENOMEM));
        ok = false;
    }
    size_t lines = 0;
    if (ok) {
        qsort(b.data, b.count, sizeof(uint32_t), compare_u32);
        ok = write_list(path, b, &lines);
    }
    free(b.data);
    if (!ok) return -1;
    fprintf(stderr, "[exec] %zu new entry points; %s now lists %zu\n", size_t(miss_count), path,
            lines);
    return 0;
}
