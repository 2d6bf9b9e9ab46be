// Missed entry points, the interpreted-code profile and the end-of-run report.
//
// Every address the dispatcher had to interpret because no routine starts there is a gap in
// the translation. The gaps go to miss_list (once per dispatch slot, through seen_bitmap)
// and, at exit, into the entry-point list that the translator reads on its next run: one
// "%06X" address per line, strictly ascending.
#include <cstdio>
#include <cstdlib>

#include "core/cpu_state.h"
#include "core/exec.h"
#include "core/verify.h"
#include "platform/m68k/m68k.h"

uint32_t miss_list[miss_list_size];
uint64_t miss_count;
profile_slot profile_table[profile_table_size];

namespace {

constexpr uint32_t profile_hash_multiplier = 0xFFFFF9B1;   // -1615
constexpr uint32_t profile_index_mask = profile_table_size - 1;
constexpr int profile_rows = 20;
constexpr size_t disasm_text_size = 128;
constexpr int line_buffer_size = 64;          // longer lines are read in pieces
constexpr uint64_t merge_headroom = 4096;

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

bool read_list(const char* path, u32_buffer& b) {
    FILE* f = fopen(path, "r");
    if (!f) return true;   // no list yet
    char line[line_buffer_size];
    bool ok = true;
    uint32_t v;
    while (ok && fgets(line, sizeof line, f))
        if (parse_list_line(line, &v)) ok = append(b, v);
    fclose(f);
    return ok;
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

}  // namespace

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
// sorted, each once. A list that cannot be written is left as it was, without a message.
int dump_misses(const char* path) {
    u32_buffer b{nullptr, 0, miss_count + merge_headroom};
    b.data = static_cast<uint32_t*>(malloc(b.capacity * sizeof(uint32_t)));
    bool ok = b.data && read_list(path, b);
    for (uint64_t i = 0; ok && i < miss_count; i++) ok = append(b, miss_list[i]);
    FILE* f = ok ? fopen(path, "w") : nullptr;
    if (!f) {
        free(b.data);
        return -1;
    }
    qsort(b.data, b.count, sizeof(uint32_t), compare_u32);
    size_t lines = 0;
    for (uint64_t i = 0; i < b.count; i++) {
        if (i > 0 && b.data[i] == b.data[i - 1]) continue;
        fprintf(f, "%06X\n", b.data[i]);
        lines++;
    }
    fclose(f);
    free(b.data);
    fprintf(stderr, "[exec] %zu new entry points; %s now lists %zu\n", size_t(miss_count), path,
            lines);
    return 0;
}
