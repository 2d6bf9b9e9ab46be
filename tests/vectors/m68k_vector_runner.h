// Runs the published single-instruction 68000 test vectors through the interpreter, or through
// any other way of running one instruction (translated code).
//
// File format (little-endian): u32 magic, u32 test count, then per test a record of
// name, initial state, final state and bus log. The initial state's PC is 4 past the
// instruction (the prefetch address); the final PC likewise.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/m68k/m68k.h"

//  registers of a vector state: D0-D7 A0-A6 USP SSP SR PC
enum {
    reg_d0 = 0,
    reg_a0 = 8,
    reg_usp = 15,
    reg_ssp = 16,
    reg_sr = 17,
    reg_pc = 18,
    reg_count = 19
};

// The state's PC runs this far ahead of the instruction: the two prefetched words.
constexpr uint32_t vector_prefetch_distance = 4;

struct vector_state {
    uint32_t regs[reg_count];
    std::vector<std::pair<uint32_t, uint16_t>> words;   // memory as big-endian words
};

struct vector_test {
    std::string name;
    vector_state initial, final;
    uint32_t cycles = 0;
    bool address_error = false;   // the real processor raised an address error
};

// Reads the tests of a vector file in order, calling visit(index, test) for each. Returns an
// error message ("" when the whole file was read).
std::string vector_file_each(const std::string& path,
                             const std::function<void(uint32_t, const vector_test&)>& visit);

// Differences counted apart from failures: where the system fixes a result that the processor
// leaves undefined or that translated code gets differently. The interpreter follows
// translated code in the flags, because verification compares the two; the rest hold for
// translated code only.
enum vector_rule {
    rule_division_overflow_nz,   // DIVU/DIVS overflow keeps N and Z
    rule_chk_flags,              // CHK sets Z from Dn, clears V and C, keeps N within bounds
    rule_zero_divide_nzv,        // a zero divisor keeps N, Z and V (C is cleared)
    rule_bcd_v,                  // ABCD: V = N; SBCD: V = N unless the low digit borrowed
    // Translated code.
    rule_privilege_unchecked,   // privileged instructions run in user mode as in supervisor mode
    rule_multiply_time,         // MULU, MULS: 38 + ea whatever the source
    rule_divide_time,           // DIVU 140 + ea, DIVS 158 + ea: on overflow and a zero divisor too
    rule_dbcc_true_time,        // DBcc with its condition true: 14
    rule_addq_address_time,     // ADDQ to an address register: 4
    rule_scc_register_time,     // Scc to a data register: 4 whether the condition holds or not
    rule_trap_time,             // TRAP, line-1010, line-1111: 4 (0 for some line-1111 words) + 34
    rule_chk_trap_time,         // CHK out of bounds: 10 + ea + 34
    rule_tas_time,              // TAS on memory: 14 + ea
    rule_bit_time,              // BCHG, BCLR, BSET on a data register: the time of bits 16-31
    rule_btst_immediate_time,   // BTST Dn,#imm: 4 + the immediate's 4, as the manual's table gives
    rule_count_,
};
const char* vector_rule_name(vector_rule rule);

struct vector_file_result {
    std::string file;
    uint32_t tests = 0;            // tests run (skip/count applied)
    uint32_t address_errors = 0;   // skipped: the real processor raised an address error
    uint32_t not_run = 0;          // skipped: the way of running does not run the instruction
    uint32_t passed = 0;           // state (registers, SR, PC, memory) as recorded
    uint32_t by_rule[rule_count_] = {};
    uint32_t failed = 0;
    uint32_t cycles_agree = 0;           // of the tests compared (tests - address_errors - not_run)
    std::vector<std::string> failures;   // names and what differed, the first few
    std::string error;                   // the file could not be read
    void add(const vector_file_result& r);
};

struct vector_options {
    uint64_t skip = 0;
    uint64_t count = UINT64_MAX;
    unsigned failures_kept = 8;
    bool list_cycle_mismatches = false;   // also list tests whose cycle count differs
    bool cycles_decide = false;           // a cycle count that differs (outside a rule) fails
    bool translated_rules = false;        // apply the rules of translated code
    // Page tables that show the flat memory too while a file runs (cpu's, for translated code).
    const uint8_t** bus_read_pages = nullptr;
    uint8_t** bus_write_pages = nullptr;
    const char* not_run_name = "not run";   // how the line names tests not run
};

// 16 MB of plain memory with page tables over it while it lives: the interpreter on its own
// runs on them (m68k_flat_memory.cpp); tables given to the constructor (cpu's, which
// translated code and the bus use) show it too and get their pages back afterwards.
struct flat_memory {
    static constexpr uint32_t page_bytes = 0x10000;
    std::unique_ptr<uint8_t[]> ram{new uint8_t[m68k_page_count * page_bytes]()};
    const uint8_t* read_pages[m68k_page_count];
    uint8_t* write_pages[m68k_page_count];
    static flat_memory* current;   // the one alive, or nullptr
    explicit flat_memory(const uint8_t** bus_read = nullptr, uint8_t** bus_write = nullptr);
    ~flat_memory();
    flat_memory(const flat_memory&) = delete;
    flat_memory& operator=(const flat_memory&) = delete;
    void put(uint32_t a, uint16_t w);
    uint16_t get(uint32_t a) const;

private:
    const uint8_t** bus_read_;
    uint8_t** bus_write_;
    const uint8_t* saved_read_[m68k_page_count];
    uint8_t* saved_write_[m68k_page_count];
};

// One way of running a test's instruction (test `index` of the vector file named `file`,
// without its folder). The memory holds the test's initial words; the
// function loads the registers, runs the instruction, and fills `got` with the registers in
// the vectors' terms (PC 4 past where execution continues). It returns false when it does
// not run the instruction (then `got` is not looked at).
struct vector_run {
    int64_t cycles = 0;
    std::string diff;   // differences only the executor can see, " what=got want ..."
};
using vector_executor =
    std::function<bool(const std::string& file, uint32_t index, const vector_test& t,
                       vector_state& got, vector_run& run)>;

// The interpreter, set up with m68k_init() and the 68000 type beforehand.
bool m68k_vector_interpreter(const std::string& file, uint32_t index, const vector_test& t,
                             vector_state& got, vector_run& run);

// Run one vector file through `run`, or through the interpreter (which this sets up).
vector_file_result run_vector_file(const std::string& path, const vector_options& options,
                                   const vector_executor& run);
vector_file_result run_vector_file(const std::string& path, const vector_options& options);

// A count or skip of the command line: a whole number, no sign.
bool vector_parse_count(const char* text, uint64_t& out);

// The vector files of a folder (.bin and .json.bin), sorted.
std::vector<std::string> vector_files(const std::string& dir);

// One line per file, as the command-line runners print it.
std::string format_vector_result(const vector_file_result& r, const vector_options& options = {});

// Runs every file through `run`, prints one line per file, the total, the cycle agreement and
// "N passed, N failed". Returns the exit status: 0 when nothing failed and every file was read.
int vector_report(const std::vector<std::string>& files, const vector_options& options,
                  const vector_executor& run);
