// The 68000 vector runner: loads each test's state, runs one instruction through the real
// memory functions over 16 MB of RAM (in the interpreter or another way), and compares.
#include "tests/vectors/m68k_vector_runner.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/m68k/decoder.h"
#include "platform/m68k/m68k.h"

namespace {

constexpr uint32_t file_magic = 0x1A3F5D71;
// Test, name, state and log blocks each begin with their length in bytes and then their magic; the
// file itself begins with its magic and the number of tests.
constexpr uint32_t test_magic = 0xABC12367;
constexpr uint32_t name_magic = 0x89ABCDEF;
constexpr uint32_t state_magic = 0x01234567;
constexpr uint32_t log_magic = 0x456789AB;
// A log entry of this kind or the next marks the whole test as an address error, and such tests
// are counted but not run.
constexpr uint8_t log_read_address_error = 4;
constexpr uint8_t log_write_address_error = 5;
// The PC in a vector file is this far past the instruction to run. It is subtracted to find the
// opcode or to start the processor, and added again before the PCs are compared.
constexpr uint32_t prefetch_distance = vector_prefetch_distance;

// A bounds-checked little-endian reader: past the end it yields zeros and clears ok.
struct reader {
    const uint8_t* p;
    // at never passes size, so size - at in need cannot wrap.
    size_t size, at = 0;
    bool ok = true;
    bool need(size_t n) {
        // ok stays false once cleared, so a caller may read several fields and test it once at the
        // end.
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

// The block's length counts from its own first byte, so the reader ends at start + length whatever
// was read in between.
bool read_state(reader& in, vector_state& s) {
    size_t start = in.at;
    uint32_t length = in.u32();
    if (in.u32() != state_magic) return false;
    // Fills the registers in file order, so the reg_ constants must keep that order: D0 to D7, A0
    // to A6, USP, SSP, SR, PC.
    for (uint32_t& r : s.regs) r = in.u32();
    in.u32();   // the two prefetch words: also in the memory list
    in.u32();
    uint32_t n = in.u32();
    // Each entry is a four-byte address and a two-byte word. Checking the room first keeps a
    // damaged count from causing a huge resize, and the product is taken in size_t so that it does
    // not wrap at 32 bits.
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
    // assign copies straight from the buffer without the reader's checks, so the length is tested
    // here.
    if (!in.need(chars)) return false;
    t.name.assign(reinterpret_cast<const char*>(in.p + in.at), chars);
    in.at = name_start;
    in.skip(name_length);
    if (!read_state(in, t.initial) || !read_state(in, t.final)) return false;
    in.u32();   // log block length
    if (in.u32() != log_magic) return false;
    t.cycles = in.u32();
    uint32_t entries = in.u32();
    t.address_error = false;
    // The test of ok ends the loop at the end of the data even when the entry count is damaged.
    for (uint32_t i = 0; i < entries && in.ok; i++) {
        uint8_t kind = in.u8();
        in.u32();
        // An entry is a kind byte and four bytes more, and any kind but 0 has another 20, so
        // entries take 5 or 25 bytes.
        if (kind != 0) in.skip(20);
        if (kind == log_read_address_error || kind == log_write_address_error)
            t.address_error = true;
    }
    in.at = start;
    in.skip(length);
    return in.ok;
}

}   // namespace

bool m68k_vector_interpreter(const std::string&, uint32_t, const vector_test& t, vector_state& got,
                             vector_run& run) {
    const vector_state& s = t.initial;
    // SR goes in before the stack pointers, because its S bit decides which of them is A7.
    m68k_set_reg(M68K_REG_SR, s.regs[reg_sr]);
    for (int i = 0; i < 8; i++) m68k_set_reg(m68k_register(M68K_REG_D0 + i), s.regs[reg_d0 + i]);
    // A7 is left out here and in the read-back: it is USP or SSP, and both are handled by name.
    for (int i = 0; i < 7; i++) m68k_set_reg(m68k_register(M68K_REG_A0 + i), s.regs[reg_a0 + i]);
    m68k_set_reg(M68K_REG_USP, s.regs[reg_usp]);
    m68k_set_reg(M68K_REG_ISP, s.regs[reg_ssp]);
    m68k_set_reg(M68K_REG_PC, s.regs[reg_pc] - prefetch_distance);
    // A STOP run by an earlier test would otherwise still hold the processor, and a pending
    // interrupt could run in place of the instruction.
    m68k_set_stop_state(0);
    m68k_set_irq(0);
    // A budget of one cycle is used up by the first instruction, which still runs to its end, so
    // exactly one runs and its full time is returned.
    run.cycles = m68k_execute(1);
    for (int i = 0; i < 8; i++)
        got.regs[reg_d0 + i] = m68k_get_reg(nullptr, m68k_register(M68K_REG_D0 + i));
    for (int i = 0; i < 7; i++)
        got.regs[reg_a0 + i] = m68k_get_reg(nullptr, m68k_register(M68K_REG_A0 + i));
    got.regs[reg_usp] = m68k_get_reg(nullptr, M68K_REG_USP);
    got.regs[reg_ssp] = m68k_get_reg(nullptr, M68K_REG_ISP);
    got.regs[reg_sr] = m68k_get_reg(nullptr, M68K_REG_SR);
    // A processor stopped by STOP has not fetched ahead: its PC is the next instruction.
    uint32_t ahead = m68k_get_stop_state() ? 0 : prefetch_distance;
    got.regs[reg_pc] = m68k_get_reg(nullptr, M68K_REG_PC) + ahead;
    return true;
}

namespace {

// clang-format off
const char* const reg_names[reg_count] = {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7",
                                          "A0", "A1", "A2", "A3", "A4", "A5", "A6",
                                          "USP", "SSP", "SR", "PC"};
// clang-format on

// SR bits in which a test may differ under a rule, for the instruction the test runs.
constexpr uint32_t sr_n = 0x8, sr_z = 0x4, sr_v = 0x2, sr_c = 0x1, sr_s = 0x2000;

using op = m68k_op;
using mode = m68k_mode;

// The handler's address is the long at four times the number: vector 5 is read from address 20.
constexpr uint32_t zero_divide_vector = 5, chk_vector = 6, privilege_vector = 8;

// Whether the test ends in the handler of `vector`: its final PC is the handler's prefetch.
bool ends_in_handler(const vector_state& expected, const flat_memory& mem, uint32_t vector) {
    uint32_t handler = uint32_t(mem.get(vector * 4)) << 16 | mem.get(vector * 4 + 2);
    return expected.regs[reg_pc] == handler + prefetch_distance;
}

// A rule for a test whose registers and memory agree but whose SR differs in `sr_diff`.
int flag_rule(op o, uint32_t sr_diff, const vector_state& expected, const flat_memory& mem) {
    // The masks let a rule apply only when no bit outside it differs: after an overflow a
    // difference of 0xC, N and Z, is accepted, while 0xD also has C and is not.
    if (o == op::divu || o == op::divs) {
        if ((expected.regs[reg_sr] & sr_v) && !(sr_diff & ~(sr_n | sr_z)))
            return rule_division_overflow_nz;
        if (ends_in_handler(expected, mem, zero_divide_vector) &&
            !(sr_diff & ~(sr_n | sr_z | sr_v)))
            return rule_zero_divide_nzv;
    }
    if ((o == op::abcd || o == op::sbcd) && sr_diff == sr_v) return rule_bcd_v;
    // Within bounds translated code keeps N where the processor's N follows its internal
    // compare; nothing else may differ.
    if (o == op::chk && sr_diff == sr_n) return rule_chk_flags;
    // Rules are numbered from zero, so callers test for a result below zero to mean none.
    return -1;
}

// The instructions that raise a privilege exception in user mode. The runner uses this to pick out
// tests in which the processor trapped and translated code simply went on.
bool privileged(op o) {
    switch (o) {
    case op::move_to_sr:
    case op::andi_sr:
    case op::ori_sr:
    case op::eori_sr:
    case op::move_to_usp:
    case op::move_from_usp:
    case op::rte:
    case op::reset:
    case op::stop: return true;
    default: return false;
    }
}

// A rule for a test whose state agrees (or differs under a flag rule) and whose cycle count
// is `got` where the processor took `want`: the times translated code takes on purpose.
int cycle_rule(const m68k_decoded& d, int64_t got, int64_t want, const vector_state& expected,
               const flat_memory& mem) {
    // Above zero when the code under test took longer than the processor.
    int64_t more = got - want;
    switch (d.op) {
    case op::mulu:
    // The processor takes 38 + 2n cycles with n from 0 to 16, so a fixed 38 is short by an even
    // number up to 32: for n = 5 it is 38 against 48, a difference of -10.
    case op::muls: return more < 0 && more >= -32 && !(more & 1) ? rule_multiply_time : -1;
    case op::divu:
    // The fixed time is the longest one, so only a larger count is excused; a division that comes
    // out faster is still a failure.
    case op::divs: return more > 0 ? rule_divide_time : -1;
    case op::dbcc: return more == 2 ? rule_dbcc_true_time : -1;
    // Translated code takes 4 where the processor takes 8. Only an address register as destination
    // is excused.
    case op::addq: return d.dst.mode == mode::areg && more == -4 ? rule_addq_address_time : -1;
    case op::scc: return d.dst.mode == mode::dreg && more == -2 ? rule_scc_register_time : -1;
    case op::trap:
    case op::line_a:
    case op::line_f: return more == 4 ? rule_trap_time : -1;
    // The processor takes 38 + ea or 40 + ea into the handler (the manual gives 40 + ea).
    case op::chk:
        return ends_in_handler(expected, mem, chk_vector) && (more == 4 || more == 6)
                   ? rule_chk_trap_time
                   : -1;
    case op::tas: return d.dst.mode != mode::dreg && more == 4 ? rule_tas_time : -1;
    case op::bchg:
    case op::bclr:
    case op::bset: return d.dst.mode == mode::dreg && more == 2 ? rule_bit_time : -1;
    case op::btst: return d.dst.mode == mode::imm && more == -2 ? rule_btst_immediate_time : -1;
    default: return -1;
    }
}

std::string hex_diff(const char* what, uint32_t got, uint32_t want, int digits) {
    char text[64];
    snprintf(text, sizeof text, " %s=%0*X want %0*X", what, digits, got, digits, want);
    return text;
}

}   // namespace

const char* vector_rule_name(vector_rule rule) {
    switch (rule) {
    case rule_division_overflow_nz: return "division overflow keeps N and Z";
    case rule_chk_flags: return "CHK flags as translated code sets them";
    case rule_zero_divide_nzv: return "zero divide keeps N, Z and V";
    case rule_bcd_v: return "ABCD/SBCD V as translated code sets it";
    case rule_privilege_unchecked: return "privileged instruction run in user mode";
    case rule_multiply_time: return "MULU/MULS 38+ea";
    case rule_divide_time: return "DIVU 140+ea, DIVS 158+ea";
    case rule_dbcc_true_time: return "DBcc condition true 14";
    case rule_addq_address_time: return "ADDQ to An 4";
    case rule_scc_register_time: return "Scc Dn 4";
    case rule_trap_time: return "TRAP/line-A/line-F 4+34";
    case rule_chk_trap_time: return "CHK out of bounds 10+ea+34";
    case rule_tas_time: return "TAS memory 14+ea";
    case rule_bit_time: return "bit operation on Dn at the maximum time";
    case rule_btst_immediate_time: return "BTST Dn,#imm 8";
    default: return "?";
    }
}

// Adds the counters only; the file name, error text and failure list of the total stay its own.
void vector_file_result::add(const vector_file_result& r) {
    tests += r.tests;
    address_errors += r.address_errors;
    not_run += r.not_run;
    passed += r.passed;
    failed += r.failed;
    cycles_agree += r.cycles_agree;
    for (int k = 0; k < rule_count_; k++) by_rule[k] += r.by_rule[k];
}

// Null while no flat_memory is alive. There is one pointer, so only one object may be alive at a
// time.
flat_memory* flat_memory::current;

// Points every page at this object's RAM. When the caller passes the bus page tables, their
// contents are saved and overwritten too, so code that goes through the bus reaches the same bytes
// as the interpreter; the destructor puts them back.
flat_memory::flat_memory(const uint8_t** bus_read, uint8_t** bus_write)
    : bus_read_(bus_read), bus_write_(bus_write) {
    for (int i = 0; i < m68k_page_count; i++) {
        read_pages[i] = ram.get() + size_t(i) * page_bytes;
        write_pages[i] = ram.get() + size_t(i) * page_bytes;
    }
    if (bus_read_) {
        std::copy(bus_read_, bus_read_ + m68k_page_count, saved_read_);
        std::copy(std::begin(read_pages), std::end(read_pages), bus_read_);
    }
    if (bus_write_) {
        std::copy(bus_write_, bus_write_ + m68k_page_count, saved_write_);
        std::copy(std::begin(write_pages), std::end(write_pages), bus_write_);
    }
    current = this;
}

flat_memory::~flat_memory() {
    current = nullptr;
    if (bus_read_) std::copy(std::begin(saved_read_), std::end(saved_read_), bus_read_);
    if (bus_write_) std::copy(std::begin(saved_write_), std::end(saved_write_), bus_write_);
}

void flat_memory::put(uint32_t a, uint16_t w) {
    // Keeps 24 address bits and drops the lowest, so 0x01000003 and 0x000002 name the same word.
    a &= 0xFFFFFE;
    // Words are stored high byte first, as the 68000 has them, whatever the host's byte order.
    ram[a] = uint8_t(w >> 8);
    ram[a + 1] = uint8_t(w);
}

uint16_t flat_memory::get(uint32_t a) const {
    a &= 0xFFFFFE;
    return uint16_t(ram[a] << 8 | ram[a + 1]);
}

// Returns an empty string on success, otherwise the error text. Tests ahead of a malformed one
// have been visited by then, so results gathered by visit may be partial.
std::string vector_file_each(const std::string& path,
                             const std::function<void(uint32_t, const vector_test&)>& visit) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return "cannot read " + path;
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(f)),
                              std::istreambuf_iterator<char>());
    if (f.bad()) return "cannot read " + path;
    reader in{data.data(), data.size()};
    if (in.u32() != file_magic) return path + " is not a 68000 vector file";
    uint32_t count = in.u32();
    // One object is refilled for each test, so visit must copy whatever it wants to keep.
    vector_test t;
    for (uint32_t i = 0; i < count; i++) {
        if (!read_test(in, t))
            return path + ": test " + std::to_string(i) + " is cut short or malformed";
        visit(i, t);
    }
    return "";
}

bool vector_parse_count(const char* text, uint64_t& out) {
    char* end = nullptr;
    unsigned long long v = strtoull(text, &end, 10);
    // strtoull accepts a leading minus and wraps the value, hence the explicit test. Empty text
    // and trailing characters are rejected too, and out is written only on success.
    if (!*text || *end || text[0] == '-') return false;
    out = v;
    return true;
}

std::vector<std::string> vector_files(const std::string& dir) {
    std::vector<std::string> files;
    std::error_code ec;
    // With the error code a missing directory gives an empty list instead of an exception.
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        std::string name = e.path().filename().string();
        if (e.is_regular_file() && name.size() > 4 && name.compare(name.size() - 4, 4, ".bin") == 0)
            files.push_back(e.path().string());
    }
    // Directory order is unspecified; sorting makes reports come out in the same order each time.
    std::sort(files.begin(), files.end());
    return files;
}

// Sets up the interpreter core before handing over to the general version below, which leaves such
// preparation to the caller of its executor.
vector_file_result run_vector_file(const std::string& path, const vector_options& options) {
    m68k_init();
    m68k_set_cpu_type(M68K_CPU_TYPE_68000);
    return run_vector_file(path, options, m68k_vector_interpreter);
}

// For each selected test, loads memory, lets run execute the instruction and compares registers,
// memory and cycles. Each test that is compared ends in exactly one place: passed, failed or one
// rule's count.
vector_file_result run_vector_file(const std::string& path, const vector_options& options,
                                   const vector_executor& run) {
    vector_file_result result;
    result.file = std::filesystem::path(path).filename().string();
    // Lives until the function returns, so the bus tables passed in the options are redirected for
    // the whole file.
    flat_memory mem(options.bus_read_pages, options.bus_write_pages);
    auto keep = [&](const std::string& text) {
        if (result.failures.size() < options.failures_kept) result.failures.push_back(text);
    };
    result.error = vector_file_each(path, [&](uint32_t i, const vector_test& t) {
        // The first test keeps the subtraction from wrapping. With skip 10 and count 5, tests 10
        // to 14 run; the others are still parsed, since a block must be read to find the next.
        if (i < options.skip || i - options.skip >= options.count) return;
        result.tests++;
        if (t.address_error) {
            result.address_errors++;
            return;
        }
        for (const auto& w : t.initial.words) mem.put(w.first, w.second);
        // Decoded before the run, because the instruction may write over its own opcode.
        const m68k_decoded d = m68k_decode(mem.get(t.initial.regs[reg_pc] - prefetch_distance));
        vector_state got{};
        vector_run ran;
        bool was_run = run(result.file, i, t, got, ran);
        // Clear what the test touched (after the comparison) so the next one starts from zeros.
        struct clear_after {
            flat_memory& mem;
            const vector_test& t;
            // As a destructor this also covers the early returns below.
            ~clear_after() {
                for (const auto& w : t.initial.words) mem.put(w.first, 0);
                for (const auto& w : t.final.words) mem.put(w.first, 0);
            }
        } clear{mem, t};
        if (!was_run) {
            result.not_run++;
            return;
        }

        // Starts from the differences the executor found by itself, so those fail the test as
        // well.
        std::string diff = ran.diff;
        uint32_t sr_diff = 0;
        for (int r = 0; r < reg_count; r++) {
            if (got.regs[r] == t.final.regs[r]) continue;
            // SR is kept apart because a rule may excuse its flags; a difference in any other
            // register goes into diff, which no flag rule can excuse.
            if (r == reg_sr) sr_diff = got.regs[r] ^ t.final.regs[r];
            else diff += hex_diff(reg_names[r], got.regs[r], t.final.regs[r], 8);
        }
        for (const auto& w : t.final.words) {
            uint16_t have = mem.get(w.first);
            if (have == w.second) continue;
            char where[16];
            snprintf(where, sizeof where, "[%06X]", w.first);
            diff += hex_diff(where, have, w.second, 4);
        }
        bool cycles_agree = ran.cycles == int64_t(t.cycles);
        if (cycles_agree) result.cycles_agree++;

        int rule = -1;
        // The test began with S clear and the processor ended in the privilege handler.
        if (options.translated_rules && privileged(d.op) && !(t.initial.regs[reg_sr] & sr_s) &&
            ends_in_handler(t.final, mem, privilege_vector)) {
            // Translated code checks no privilege: the processor's exception and its frame
            // do not happen, and nothing of the state can be compared.
            result.by_rule[rule_privilege_unchecked]++;
            return;
        }
        bool state_ok = diff.empty() && !sr_diff;
        if (diff.empty() && sr_diff) {
            rule = flag_rule(d.op, sr_diff, t.final, mem);
            state_ok = rule >= 0;
        }
        // A test under a flag rule stays under it; its cycle count must still agree or be
        // one of the times translated code takes on purpose.
        bool cycles_ok = cycles_agree || !options.cycles_decide;
        if (state_ok && !cycles_ok && options.translated_rules) {
            int timed = cycle_rule(d, ran.cycles, t.cycles, t.final, mem);
            if (timed >= 0) {
                cycles_ok = true;
                // A flag rule found earlier keeps the test, so it is not counted under two rules.
                if (rule < 0) rule = timed;
            }
        }
        if (state_ok && cycles_ok) {
            if (rule >= 0) result.by_rule[rule]++;
            else result.passed++;
        } else {
            result.failed++;
            // Added only now, because diff had to stay free of SR while the rules were being
            // chosen.
            if (sr_diff) diff += hex_diff("SR", got.regs[reg_sr], t.final.regs[reg_sr], 4);
            if (!cycles_ok)
                diff +=
                    " cycles=" + std::to_string(ran.cycles) + " want " + std::to_string(t.cycles);
            keep(t.name + ":" + diff);
        }
        // Lists a mismatch even for a test that passed. It shares the limit of failures_kept with
        // the real failures.
        if (!cycles_agree && options.list_cycle_mismatches)
            keep(t.name + ": cycles " + std::to_string(ran.cycles) + " want " +
                 std::to_string(t.cycles));
    });
    return result;
}

// The cycle figure is given out of the tests compared: those selected, less the address errors and
// those the executor did not run.
std::string format_vector_result(const vector_file_result& r, const vector_options& options) {
    char line[256];
    uint32_t compared = r.tests - r.address_errors - r.not_run;
    snprintf(
        line, sizeof line,
        "%-22s %5u tests: %5u passed, %4u failed, %5u/%u cycles agree, %u address errors skipped",
        r.file.c_str(), r.tests, r.passed, r.failed, r.cycles_agree, compared, r.address_errors);
    std::string s = line;
    if (r.not_run) {
        snprintf(line, sizeof line, ", %u %s", r.not_run, options.not_run_name);
        s += line;
    }
    for (int k = 0; k < rule_count_; k++) {
        // Rules that no test fell under are left out of the line.
        if (!r.by_rule[k]) continue;
        snprintf(line, sizeof line, ", %u differ only by rule \"%s\"", r.by_rule[k],
                 vector_rule_name(vector_rule(k)));
        s += line;
    }
    if (!r.error.empty()) s += "\n  error: " + r.error;
    for (const auto& f : r.failures) s += "\n  " + f;
    return s;
}

// Prints a line for each file as it finishes, then the totals, and returns a value fit for the
// exit status: 0 only when nothing failed and every file could be read.
int vector_report(const std::vector<std::string>& files, const vector_options& options,
                  const vector_executor& run) {
    vector_file_result total;
    total.file = "total";
    bool unreadable = false;
    for (const auto& path : files) {
        vector_file_result r = run_vector_file(path, options, run);
        printf("%s\n", format_vector_result(r, options).c_str());
        fflush(stdout);
        // Kept apart from the counts, because a file that cannot be read adds no failed test and
        // would otherwise look like success.
        if (!r.error.empty()) unreadable = true;
        total.add(r);
    }
    printf("%s\n", format_vector_result(total, options).c_str());
    uint32_t compared = total.tests - total.address_errors - total.not_run;
    // With nothing compared it prints zero instead of dividing by it.
    printf("cycle agreement: %.2f%%\n", compared ? 100.0 * total.cycles_agree / compared : 0.0);
    printf("%u passed, %u failed\n", total.passed, total.failed);
    return total.failed || unreadable ? 1 : 0;
}
