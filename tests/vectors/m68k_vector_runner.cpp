// The 68000 vector runner: loads each test's state into the interpreter, runs one
// instruction through the real memory functions over 16 MB of RAM, and compares.
#include "tests/vectors/m68k_vector_runner.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "core/cpu_state.h"
#include "platform/m68k/m68k.h"

namespace {

constexpr uint32_t file_magic = 0x1A3F5D71;
constexpr uint32_t test_magic = 0xABC12367;
constexpr uint32_t name_magic = 0x89ABCDEF;
constexpr uint32_t state_magic = 0x01234567;
constexpr uint32_t log_magic = 0x456789AB;
constexpr uint8_t log_read_address_error = 4;
constexpr uint8_t log_write_address_error = 5;
constexpr uint32_t prefetch_distance = 4;

// A bounds-checked little-endian reader: past the end it yields zeros and clears ok.
struct reader {
    const uint8_t* p;
    size_t size, at = 0;
    bool ok = true;
    bool need(size_t n) {
        if (!ok || size - at < n) ok = false;
        return ok;
    }
    uint32_t u32() {
        if (!need(4)) return 0;
        uint32_t v = uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 |
                     uint32_t(p[at + 3]) << 24;
        at += 4;
        return v;
    }
    uint16_t u16() {
        if (!need(2)) return 0;
        uint16_t v = uint16_t(p[at] | p[at + 1] << 8);
        at += 2;
        return v;
    }
    uint8_t u8() { return need(1) ? p[at++] : 0; }
    void skip(size_t n) {
        if (need(n)) at += n;
    }
};

//  registers: D0-D7 A0-A6 USP SSP SR PC
enum { reg_d0 = 0, reg_a0 = 8, reg_usp = 15, reg_ssp = 16, reg_sr = 17, reg_pc = 18, reg_count = 19 };

struct cpu_image {
    uint32_t regs[reg_count];
    std::vector<std::pair<uint32_t, uint16_t>> words;
};

struct vector_test {
    std::string name;
    cpu_image initial, final;
    uint32_t cycles = 0;
    bool address_error = false;
};

bool read_state(reader& in, cpu_image& s) {
    size_t start = in.at;
    uint32_t length = in.u32();
    if (in.u32() != state_magic) return false;
    for (uint32_t& r : s.regs) r = in.u32();
    in.u32();  // the two prefetch words: also in the memory list
    in.u32();
    uint32_t n = in.u32();
    if (!in.need(size_t(n) * 6)) return false;
    s.words.resize(n);
    for (auto& w : s.words) {
        w.first = in.u32();
        w.second = in.u16();
    }
    in.at = start;
    in.skip(length);
    return in.ok;
}

bool read_test(reader& in, vector_test& t) {
    size_t start = in.at;
    uint32_t length = in.u32();
    if (in.u32() != test_magic) return false;
    size_t name_start = in.at;
    uint32_t name_length = in.u32();
    if (in.u32() != name_magic) return false;
    uint32_t chars = in.u32();
    if (!in.need(chars)) return false;
    t.name.assign(reinterpret_cast<const char*>(in.p + in.at), chars);
    in.at = name_start;
    in.skip(name_length);
    if (!read_state(in, t.initial) || !read_state(in, t.final)) return false;
    in.u32();  // log block length
    if (in.u32() != log_magic) return false;
    t.cycles = in.u32();
    uint32_t entries = in.u32();
    t.address_error = false;
    for (uint32_t i = 0; i < entries && in.ok; i++) {
        uint8_t kind = in.u8();
        in.u32();
        if (kind != 0) in.skip(20);
        if (kind == log_read_address_error || kind == log_write_address_error) t.address_error = true;
    }
    in.at = start;
    in.skip(length);
    return in.ok;
}

// 16 MB of plain memory behind both page tables, for the duration of a run.
struct flat_memory {
    std::unique_ptr<uint8_t[]> ram{new uint8_t[page_count * page_size]()};
    const uint8_t* saved_read[page_count];
    uint8_t* saved_write[page_count];
    flat_memory() {
        std::copy(std::begin(cpu.read_pages), std::end(cpu.read_pages), saved_read);
        std::copy(std::begin(cpu.write_pages), std::end(cpu.write_pages), saved_write);
        for (int i = 0; i < page_count; i++) {
            cpu.read_pages[i] = ram.get() + size_t(i) * page_size;
            cpu.write_pages[i] = ram.get() + size_t(i) * page_size;
        }
    }
    ~flat_memory() {
        std::copy(std::begin(saved_read), std::end(saved_read), cpu.read_pages);
        std::copy(std::begin(saved_write), std::end(saved_write), cpu.write_pages);
    }
    void put(uint32_t a, uint16_t w) {
        a &= 0xFFFFFE;
        ram[a] = uint8_t(w >> 8);
        ram[a + 1] = uint8_t(w);
    }
    uint16_t get(uint32_t a) const {
        a &= 0xFFFFFE;
        return uint16_t(ram[a] << 8 | ram[a + 1]);
    }
};

void load(const cpu_image& s, flat_memory& mem) {
    m68k_set_reg(M68K_REG_SR, s.regs[reg_sr]);
    for (int i = 0; i < 8; i++) m68k_set_reg(m68k_register(M68K_REG_D0 + i), s.regs[reg_d0 + i]);
    for (int i = 0; i < 7; i++) m68k_set_reg(m68k_register(M68K_REG_A0 + i), s.regs[reg_a0 + i]);
    m68k_set_reg(M68K_REG_USP, s.regs[reg_usp]);
    m68k_set_reg(M68K_REG_ISP, s.regs[reg_ssp]);
    m68k_set_reg(M68K_REG_PC, s.regs[reg_pc] - prefetch_distance);
    m68k_set_stop_state(0);
    m68k_set_irq(0);
    for (const auto& w : s.words) mem.put(w.first, w.second);
}

// What the interpreter ended with, in the vectors' terms.
void capture(cpu_image& s) {
    for (int i = 0; i < 8; i++) s.regs[reg_d0 + i] = m68k_get_reg(nullptr, m68k_register(M68K_REG_D0 + i));
    for (int i = 0; i < 7; i++) s.regs[reg_a0 + i] = m68k_get_reg(nullptr, m68k_register(M68K_REG_A0 + i));
    s.regs[reg_usp] = m68k_get_reg(nullptr, M68K_REG_USP);
    s.regs[reg_ssp] = m68k_get_reg(nullptr, M68K_REG_ISP);
    s.regs[reg_sr] = m68k_get_reg(nullptr, M68K_REG_SR);
    // A processor stopped by STOP has not fetched ahead: its PC is the next instruction.
    uint32_t ahead = m68k_get_stop_state() ? 0 : prefetch_distance;
    s.regs[reg_pc] = m68k_get_reg(nullptr, M68K_REG_PC) + ahead;
}

const char* const reg_names[reg_count] = {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7",
                                          "A0", "A1", "A2", "A3", "A4", "A5", "A6",
                                          "USP", "SSP", "SR", "PC"};

// SR bits in which a test may differ under a rule, for the instruction the test runs.
constexpr uint32_t sr_n = 0x8, sr_z = 0x4, sr_v = 0x2, sr_c = 0x1;

// The instruction name: the test name is "<number> <mnemonic>[.<size>] <operands> <opcode>".
std::string mnemonic_of(const std::string& name) {
    size_t a = name.find(' ');
    if (a == std::string::npos) return "";
    size_t b = name.find_first_of(" .", a + 1);
    return name.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
}

constexpr uint32_t zero_divide_vector_address = 5 * 4;

int rule_for(const std::string& name, uint32_t sr_diff, const cpu_image& expected, const flat_memory& mem) {
    std::string m = mnemonic_of(name);
    if (m == "DIVU" || m == "DIVS") {
        if ((expected.regs[reg_sr] & sr_v) && !(sr_diff & ~(sr_n | sr_z))) return rule_division_overflow_nz;
        uint32_t handler = uint32_t(mem.get(zero_divide_vector_address)) << 16 | mem.get(zero_divide_vector_address + 2);
        if (expected.regs[reg_pc] == handler + prefetch_distance && !(sr_diff & ~(sr_n | sr_z | sr_v)))
            return rule_zero_divide_nzv;
    }
    if ((m == "ABCD" || m == "SBCD") && sr_diff == sr_v) return rule_bcd_v;
    // Within bounds translated code keeps N where the processor's N follows its internal
    // compare; nothing else may differ.
    if (m == "CHK" && sr_diff == sr_n) return rule_chk_flags;
    return -1;
}

}  // namespace

const char* vector_rule_name(vector_rule rule) {
    switch (rule) {
    case rule_division_overflow_nz: return "division overflow keeps N and Z";
    case rule_chk_flags: return "CHK flags as translated code sets them";
    case rule_zero_divide_nzv: return "zero divide keeps N, Z and V";
    case rule_bcd_v: return "ABCD/SBCD V as translated code sets it";
    default: return "?";
    }
}

std::vector<std::string> vector_files(const std::string& dir) {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        std::string name = e.path().filename().string();
        if (e.is_regular_file() && name.size() > 4 && name.compare(name.size() - 4, 4, ".bin") == 0)
            files.push_back(e.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

vector_file_result run_vector_file(const std::string& path, const vector_options& options) {
    vector_file_result result;
    result.file = std::filesystem::path(path).filename().string();
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    reader in{data.data(), data.size()};
    if (!f.good() && !f.eof()) {
        result.error = "cannot read " + path;
        return result;
    }
    if (in.u32() != file_magic) {
        result.error = path + " is not a 68000 vector file";
        return result;
    }
    uint32_t count = in.u32();

    m68k_init();
    m68k_set_cpu_type(M68K_CPU_TYPE_68000);
    flat_memory mem;
    vector_test t;
    for (uint32_t i = 0; i < count; i++) {
        if (!read_test(in, t)) {
            result.error = path + ": test " + std::to_string(i) + " is cut short or malformed";
            break;
        }
        if (i < options.skip || i - options.skip >= options.count) continue;
        result.tests++;
        if (t.address_error) {
            result.address_errors++;
            continue;
        }
        load(t.initial, mem);
        int used = m68k_execute(1);
        cpu_image got;
        capture(got);

        std::string diff;
        uint32_t sr_diff = 0;
        for (int r = 0; r < reg_count; r++) {
            if (got.regs[r] == t.final.regs[r]) continue;
            if (r == reg_sr) {
                sr_diff = got.regs[r] ^ t.final.regs[r];
                continue;
            }
            char text[64];
            snprintf(text, sizeof text, " %s=%08X want %08X", reg_names[r], got.regs[r], t.final.regs[r]);
            diff += text;
        }
        for (const auto& w : t.final.words) {
            uint16_t have = mem.get(w.first);
            if (have == w.second) continue;
            char text[64];
            snprintf(text, sizeof text, " [%06X]=%04X want %04X", w.first, have, w.second);
            diff += text;
        }
        if (used == int(t.cycles)) result.cycles_agree++;
        int rule = -1;
        if (diff.empty() && sr_diff) rule = rule_for(t.name, sr_diff, t.final, mem);
        if (diff.empty() && !sr_diff) {
            result.passed++;
        } else if (rule >= 0) {
            result.by_rule[rule]++;
        } else {
            result.failed++;
            if (sr_diff) {
                char text[64];
                snprintf(text, sizeof text, " SR=%04X want %04X", got.regs[reg_sr], t.final.regs[reg_sr]);
                diff += text;
            }
            if (result.failures.size() < options.failures_kept) result.failures.push_back(t.name + ":" + diff);
        }
        if (used != int(t.cycles) && result.failures.size() < options.failures_kept && options.list_cycle_mismatches)
            result.failures.push_back(t.name + ": cycles " + std::to_string(used) + " want " + std::to_string(t.cycles));
        // Clear what the test touched so the next one starts from zeros.
        for (const auto& w : t.initial.words) mem.put(w.first, 0);
        for (const auto& w : t.final.words) mem.put(w.first, 0);
    }
    return result;
}

std::string format_vector_result(const vector_file_result& r) {
    char line[256];
    uint32_t compared = r.tests - r.address_errors;
    snprintf(line, sizeof line, "%-22s %5u tests: %5u passed, %4u failed, %5u/%u cycles agree, %u address errors skipped",
             r.file.c_str(), r.tests, r.passed, r.failed, r.cycles_agree, compared, r.address_errors);
    std::string s = line;
    for (int k = 0; k < rule_count_; k++) {
        if (!r.by_rule[k]) continue;
        snprintf(line, sizeof line, ", %u differ only by rule \"%s\"", r.by_rule[k], vector_rule_name(vector_rule(k)));
        s += line;
    }
    if (!r.error.empty()) s += "\n  error: " + r.error;
    for (const auto& f : r.failures) s += "\n  " + f;
    return s;
}
