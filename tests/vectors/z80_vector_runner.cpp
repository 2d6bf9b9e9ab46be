/*
 * Replays recorded Z80 instructions on the core and counts how many end in the recorded state. For
 * each file in a folder, the text is read whole, parsed into JSON tests, and each selected test
 * goes through run_test: load the initial state, step once, compare with the final state. The core
 * reaches memory and ports through callbacks that find the shared vector_machine in the state's
 * user pointer. That machine is reused from test to test, so run_test must reset it before loading
 * anything.
 */
#include "tests/vectors/z80_vector_runner.h"

#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/z80/z80.h"
#include "tests/vectors/json_reader.h"

namespace {

constexpr int failures_shown_per_file = 3;

struct port_access {
    uint16_t port;
    uint8_t value;
    char dir;   // 'r' or 'w'
    // Compares port, value and direction together, so two lists of accesses are equal only if they
    // match entry by entry and in order.
    bool operator==(const port_access&) const = default;
};

// The machine around the core for one test: 64 KB of flat memory and the port list.
struct vector_machine {
    uint8_t mem[0x10000];
    std::vector<port_access> listed;   // the test's port traffic, in order
    // What the core did, both reads and writes; compared with listed after the step.
    std::vector<port_access> seen;
    // Index into listed, not a number of reads: it also moves past write entries.
    size_t next_read = 0;
};

uint8_t mem_read(void* user, uint16_t a) { return static_cast<vector_machine*>(user)->mem[a]; }
void mem_write(void* user, uint16_t a, uint8_t v) {
    static_cast<vector_machine*>(user)->mem[a] = v;
}

// A port read returns the byte the test lists for the next read.
uint8_t port_in(z80_state* z, uint16_t port) {
    auto* m = static_cast<vector_machine*>(z->user);
    // Returned when the list has no read left. The access is still recorded, so the test then
    // fails on port traffic, having more reads than listed.
    uint8_t v = 0xFF;
    // Write entries are passed over to find the next read. With listed = w, r, r the first read
    // takes entry 1 and leaves next_read at 2. The requested port plays no part here; a wrong one
    // shows up when the lists are compared.
    while (m->next_read < m->listed.size()) {
        const port_access& p = m->listed[m->next_read++];
        if (p.dir == 'r') {
            v = p.value;
            break;
        }
    }
    m->seen.push_back({port, v, 'r'});
    return v;
}
void port_out(z80_state* z, uint16_t port, uint8_t v) {
    static_cast<vector_machine*>(z->user)->seen.push_back({port, v, 'w'});
}

// Pairs of the alternate set are held as bytes; they are compared through these.
uint16_t alt_pair(const z80_state* z, int which) {
    // The first register of a pair is the high byte: a_ = 0x12 and f_ = 0x34 give 0x1234. The
    // default case is pair 3, the highest number registers_of hands out.
    switch (which) {
    case 0: return uint16_t(z->a_ << 8 | z->f_);
    case 1: return uint16_t(z->b_ << 8 | z->c_);
    case 2: return uint16_t(z->d_ << 8 | z->e_);
    default: return uint16_t(z->h_ << 8 | z->l_);
    }
}
void set_alt_pair(z80_state* z, int which, uint16_t v) {
    uint8_t hi = uint8_t(v >> 8), lo = uint8_t(v);
    switch (which) {
    case 0:
        z->a_ = hi;
        z->f_ = lo;
        break;
    case 1:
        z->b_ = hi;
        z->c_ = lo;
        break;
    case 2:
        z->d_ = hi;
        z->e_ = lo;
        break;
    default:
        z->h_ = hi;
        z->l_ = lo;
        break;
    }
}

// Ties a register's name in the test's JSON to its place in the core's state. One of three ways
// applies: byte, word, or a pair number in alt with both pointers null.
struct reg_ref {
    const char* name;
    uint8_t* byte;
    uint16_t* word;
    int alt;   // 0-3 for af_ bc_ de_ hl_, else -1
};

// The entries point into z, so the list may be used only while that same object lives. The names
// are the keys looked up in a test's initial and final objects.
std::vector<reg_ref> registers_of(z80_state* z) {
    return {
        {"pc", nullptr, &z->pc, -1},     {"sp", nullptr, &z->sp, -1},
        {"a", &z->a, nullptr, -1},       {"b", &z->b, nullptr, -1},
        {"c", &z->c, nullptr, -1},       {"d", &z->d, nullptr, -1},
        {"e", &z->e, nullptr, -1},       {"f", &z->f, nullptr, -1},
        {"h", &z->h, nullptr, -1},       {"l", &z->l, nullptr, -1},
        {"i", &z->i, nullptr, -1},       {"r", &z->r, nullptr, -1},
        {"ix", nullptr, &z->ix, -1},     {"iy", nullptr, &z->iy, -1},
        {"af_", nullptr, nullptr, 0},    {"bc_", nullptr, nullptr, 1},
        {"de_", nullptr, nullptr, 2},    {"hl_", nullptr, nullptr, 3},
        {"im", &z->im, nullptr, -1},     {"iff1", &z->iff1, nullptr, -1},
        {"iff2", &z->iff2, nullptr, -1}, {"ei", &z->ei_pending, nullptr, -1},
    };
}

long read_reg(z80_state* z, const reg_ref& r) {
    // Must come first: an alternate pair has neither pointer, and the next line would dereference
    // null.
    if (r.alt >= 0) return alt_pair(z, r.alt);
    return r.byte ? *r.byte : *r.word;
}
void write_reg(z80_state* z, const reg_ref& r, long v) {
    if (r.alt >= 0) set_alt_pair(z, r.alt, uint16_t(v));
    else if (r.byte) *r.byte = uint8_t(v);
    else *r.word = uint16_t(v);
}

// Appends the test's accesses, each given as port, value and direction. A missing list is valid
// and means no traffic is expected; an entry with fewer than three items rejects the test.
bool read_ports(const json_value* ports, std::vector<port_access>& out) {
    if (!ports) return true;
    for (auto& p : ports->items) {
        if (p.items.size() < 3) return false;
        // A direction without text becomes '?'. The callbacks record only 'r' and 'w', so such an
        // entry can never match and the test fails.
        out.push_back({uint16_t(p.items[0].as_int()), uint8_t(p.items[1].as_int()),
                       p.items[2].text.empty() ? '?' : p.items[2].text[0]});
    }
    return true;
}

// Runs one test; on a difference, `why` says what differed.
bool run_test(const json_value& t, vector_machine& m, bool& wz_agrees, std::string& why) {
    const json_value* init = t.get("initial");
    const json_value* fin = t.get("final");
    const json_value* cycles = t.get("cycles");
    if (!init || !fin || !cycles) {
        why = "test lacks initial, final or cycles";
        return false;
    }
    z80_state z;
    z80_init(&z);
    z.mem_read = mem_read;
    z.mem_write = mem_write;
    z.port_in = port_in;
    z.port_out = port_out;
    z.user = &m;
    // The machine still holds the previous test's bytes and port lists. Clearing them makes
    // addresses the test does not list read as zero.
    memset(m.mem, 0, sizeof m.mem);
    m.listed.clear();
    m.seen.clear();
    m.next_read = 0;

    // Built once and used on both sides of the step, since the pointers keep following z.
    auto regs = registers_of(&z);
    for (auto& r : regs)
        if (const json_value* v = init->get(r.name)) write_reg(&z, r, v->as_int());
    if (const json_value* v = init->get("wz")) z.wz = uint16_t(v->as_int());
    // Loaded as an input to the instruction, but not compared afterwards.
    if (const json_value* v = init->get("q")) z.q = uint8_t(v->as_int());
    if (const json_value* ram = init->get("ram"))
        for (auto& cell : ram->items)
            if (cell.items.size() >= 2)
                m.mem[cell.items[0].as_int() & 0xFFFF] = uint8_t(cell.items[1].as_int());
    if (!read_ports(t.get("ports"), m.listed)) {
        why = "bad ports list";
        return false;
    }

    z80_step(&z);

    char buf[160];
    bool ok = true;
    for (auto& r : regs) {
        const json_value* v = fin->get(r.name);
        // A register the final state does not name is not checked.
        if (!v) continue;
        long got = read_reg(&z, r), want = v->as_int();
        if (got != want) {
            // Each difference starts with a space because the caller prints them straight after
            // the test's name and a colon.
            snprintf(buf, sizeof buf, " %s=%ld (want %ld)", r.name, got, want);
            why += buf;
            ok = false;
        }
    }
    // Only the cells listed in the final state are compared, not all 64 KB.
    if (const json_value* ram = fin->get("ram"))
        for (auto& cell : ram->items) {
            if (cell.items.size() < 2) continue;
            long a = cell.items[0].as_int() & 0xFFFF, want = cell.items[1].as_int();
            if (m.mem[a] != want) {
                snprintf(buf, sizeof buf, " mem[%04lX]=%02X (want %02lX)", a, m.mem[a], want);
                why += buf;
                ok = false;
            }
        }
    // Cycles come either as a number or as a list with one entry per T-state: a list of 7 entries
    // wants 7.
    long want_cycles =
        cycles->kind == json_value::number_kind ? cycles->as_int() : long(cycles->items.size());
    if (long(z.tstates) != want_cycles) {
        snprintf(buf, sizeof buf, " cycles=%u (want %ld)", z.tstates, want_cycles);
        why += buf;
        ok = false;
    }
    // Order and length count too: a listed access the core never made fails the test just as an
    // extra one does.
    std::vector<port_access> want_ports = m.listed;
    if (want_ports != m.seen) {
        why += " port traffic:";
        for (auto& p : m.seen) {
            snprintf(buf, sizeof buf, " %c %04X=%02X", p.dir, p.port, p.value);
            why += buf;
        }
        why += " (want";
        for (auto& p : want_ports) {
            snprintf(buf, sizeof buf, " %c %04X=%02X", p.dir, p.port, p.value);
            why += buf;
        }
        why += ")";
        ok = false;
    }
    // Reported apart from the result: a disagreement leaves ok alone, and a test without a final
    // wz counts as agreeing.
    const json_value* wz = fin->get("wz");
    wz_agrees = !wz || wz->as_int() == z.wz;
    return ok;
}

bool has_suffix(const std::string& s, const char* suffix) {
    size_t n = strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

bool read_file(const std::string& path, std::string& out) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    // fread returns 0 both at the end and on an error; ferror tells them apart, so a partly read
    // file is refused.
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

// The tests of one file: the lines of a .jsonl file, the array of a .json file.
bool tests_of_file(const std::string& path, const std::string& text, std::vector<json_value>& tests,
                   FILE* out) {
    std::string error;
    // A .jsonl name does not end in .json, so it falls through to the line reader below.
    if (has_suffix(path, ".json")) {
        json_value all;
        if (!json_parse(text.data(), text.size(), all, error) ||
            all.kind != json_value::array_kind) {
            fprintf(out, "error: %s: %s\n", path.c_str(),
                    error.empty() ? "not an array" : error.c_str());
            return false;
        }
        tests = std::move(all.items);
        return true;
    }
    size_t pos = 0, line = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        // The last line may lack a newline; it then ends with the text.
        if (eol == std::string::npos) eol = text.size();
        // Blank lines are counted too, so that the number in an error message matches the file.
        line++;
        size_t b = pos;
        while (b < eol && (text[b] == ' ' || text[b] == '\t' || text[b] == '\r')) b++;
        if (b < eol) {
            json_value v;
            if (!json_parse(text.data() + b, eol - b, v, error)) {
                fprintf(out, "error: %s line %zu: %s\n", path.c_str(), line, error.c_str());
                return false;
            }
            tests.push_back(std::move(v));
        }
        pos = eol + 1;
    }
    return true;
}

}   // namespace

bool z80_run_vectors(const std::string& dir, long skip, long count, FILE* out,
                     z80_vector_totals& totals) {
    DIR* d = opendir(dir.c_str());
    if (!d) {
        fprintf(out, "error: cannot read the folder %s\n", dir.c_str());
        return false;
    }
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        // Copied because the entry may be overwritten by the next readdir call.
        std::string n = e->d_name;
        if (has_suffix(n, ".jsonl") || has_suffix(n, ".json")) names.push_back(n);
    }
    closedir(d);
    // readdir gives no fixed order; sorting keeps the report the same from run to run.
    std::sort(names.begin(), names.end());

    bool all_read = true;
    // Over 64 KB, so it is kept on the heap and allocated once for all tests.
    auto machine = std::make_unique<vector_machine>();
    for (auto& name : names) {
        std::string path = dir + "/" + name, text;
        std::vector<json_value> tests;
        if (!read_file(path, text)) {
            fprintf(out, "error: cannot read %s\n", path.c_str());
            // An unreadable file does not stop the run: the others are still tested, and the
            // result turns false at the end.
            all_read = false;
            continue;
        }
        if (!tests_of_file(path, text, tests, out)) {
            all_read = false;
            continue;
        }
        long passed = 0, failed = 0, shown = 0;
        // Clamped to the file's size, so skipping 250 of 100 tests runs none. With 12 tests, skip
        // 10 and count 5, first is 10 and last is 12, and two tests run.
        long first = std::min<long>(skip, long(tests.size()));
        long last =
            count < 0 ? long(tests.size()) : std::min<long>(long(tests.size()), first + count);
        for (long k = first; k < last; k++) {
            std::string why;
            // Stays false when run_test gives up before the step, so a malformed test is not
            // counted as agreeing.
            bool wz_ok = false;
            if (run_test(tests[k], *machine, wz_ok, why)) passed++;
            else {
                failed++;
                if (shown++ < failures_shown_per_file) {
                    const json_value* n = tests[k].get("name");
                    fprintf(out, "  FAIL %s:%s\n", n ? n->text.c_str() : "?", why.c_str());
                }
            }
            if (wz_ok) totals.wz_agree++;
        }
        fprintf(out, "%s: %ld passed, %ld failed\n", name.c_str(), passed, failed);
        // Added to what the caller passed in, so the closing lines cover earlier calls made with
        // the same totals.
        totals.passed += passed;
        totals.failed += failed;
        totals.files++;
    }
    fprintf(out, "%ld files; wz agrees in %ld of %ld\n", totals.files, totals.wz_agree,
            totals.passed + totals.failed);
    fprintf(out, "%ld passed, %ld failed\n", totals.passed, totals.failed);
    return all_read;
}
