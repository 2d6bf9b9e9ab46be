// The Z80 core: the published single-instruction vectors, and the interrupt behaviour they do
// not reach (NMI, modes 0-2 with their costs, HALT, the EI delay).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/z80/z80.h"
#include "tests/test_support.h"
#include "tests/vectors/z80_vector_runner.h"

// The vector runner on dir with its report kept in memory; *read is what the runner returned.
static std::string run_vectors(const std::string& dir, long skip, long count,
                               z80_vector_totals& totals, bool* read) {
    char* text = nullptr;
    size_t size = 0;
    FILE* log = open_memstream(&text, &size);
    *read = z80_run_vectors(dir, skip, count, log, totals);
    fclose(log);
    std::string report(text, size);
    free(text);
    return report;
}

// Every test of every file in dir passes.
static void expect_every_vector_passes(const std::string& dir) {
    z80_vector_totals totals;
    bool read = false;
    std::string report = run_vectors(dir, 0, -1, totals, &read);
    EXPECT_TRUE(read) << report;
    EXPECT_GT(totals.files, 0);
    EXPECT_GT(totals.passed, 0);
    EXPECT_EQ(totals.failed, 0) << report;
    EXPECT_NE(report.find(std::to_string(totals.passed) + " passed, 0 failed"), std::string::npos);
}

// The repository's own part of the vectors, in every clone.
TEST(Z80Core, PassesTheKeptVectors) { expect_every_vector_passes(kept_vectors_dir() + "/z80"); }

// The full files, where the machine has them.
TEST(Z80Core, PassesEveryVector) {
    std::string dir = vectors_dir() + "/z80";
    struct stat st;
    if (stat(dir.c_str(), &st) != 0) GTEST_SKIP() << "no vectors at " << dir;
    expect_every_vector_passes(dir);
}

namespace {

struct tiny_machine {
    uint8_t mem[0x10000];
};
uint8_t rd(void* u, uint16_t a) { return static_cast<tiny_machine*>(u)->mem[a]; }
void wr(void* u, uint16_t a, uint8_t v) { static_cast<tiny_machine*>(u)->mem[a] = v; }
uint8_t in(z80_state*, uint16_t) { return 0xFF; }
void out(z80_state*, uint16_t, uint8_t) {}

// A Z80 on 64 KB of RAM holding `code` at 0, with SP at $8000.
void boot(z80_state& z, tiny_machine& m, std::initializer_list<uint8_t> code) {
    memset(m.mem, 0, sizeof m.mem);
    if (code.size()) memcpy(m.mem, code.begin(), code.size());
    z80_init(&z);
    z.mem_read = rd;
    z.mem_write = wr;
    z.port_in = in;
    z.port_out = out;
    z.user = &m;
    z.sp = 0x8000;
}

}   // namespace

TEST(Z80Core, ResetState) {
    z80_state z;
    memset(&z, 0x5A, sizeof z);
    z80_init(&z);
    EXPECT_EQ(z.pc, 0);
    EXPECT_EQ(z.sp, 0xFFFF);
    EXPECT_EQ(z.a, 0xFF);
    EXPECT_EQ(z.f, 0xFF);
    EXPECT_EQ(z.im, 0);
    EXPECT_EQ(z.iff1 | z.iff2, 0);
    EXPECT_EQ(z.tstates, 0u);
    EXPECT_EQ(z.mem_read, nullptr);
    EXPECT_EQ(z.user, nullptr);
}

// Each mode taken after a NOP: the NOP's 4 T-states plus the acknowledge, the vector, and the
// return address on the stack.
TEST(Z80Core, MaskableInterruptByMode) {
    struct {
        uint8_t im;
        uint32_t cost;
        uint16_t vector;
    } cases[] = {
        {0, 11, 0x0038},
        {1, 13, 0x0038},
        {2, 19, 0x1234},
    };
    for (auto& c : cases) {
        z80_state z;
        tiny_machine m;
        boot(z, m, {0x00});
        z.im = c.im;
        z.i = 0x40;
        m.mem[0x40FF] = 0x34;   // mode 2 table entry at I:$FF
        m.mem[0x4100] = 0x12;
        z.iff1 = z.iff2 = 1;
        z.irq = 1;
        z80_step(&z);
        EXPECT_EQ(z.tstates, 4 + c.cost) << "mode " << int(c.im);
        EXPECT_EQ(z.pc, c.vector) << "mode " << int(c.im);
        EXPECT_EQ(m.mem[0x7FFE] | m.mem[0x7FFF] << 8, 1) << "mode " << int(c.im);
        EXPECT_EQ(z.irq, 0);
        EXPECT_EQ(z.iff1 | z.iff2, 0);
    }
}

TEST(Z80Core, EiDelaysTheInterruptByOneInstruction) {
    z80_state z;
    tiny_machine m;
    boot(z, m, {0xFB, 0x00, 0x00});   // EI; NOP
    z.im = 1;
    z.irq = 1;
    z80_step(&z);   // EI: not taken right after it
    EXPECT_EQ(z.pc, 1);
    EXPECT_EQ(z.irq, 1);
    z80_step(&z);   // NOP, then taken
    EXPECT_EQ(z.pc, 0x38);
    EXPECT_EQ(z.tstates, 4u + 4 + 13);
}

// A run of DD/FD prefixes: each but the last is a 4 T-state step of its own, so even a memory
// full of them never nests; the last one applies to the instruction after it.
TEST(Z80Core, PrefixRunsStepOneByOne) {
    z80_state z;
    tiny_machine m;
    boot(z, m, {});
    memset(m.mem, 0xDD, sizeof m.mem);
    for (int i = 0; i < 0x20000; i++) z80_step(&z);
    EXPECT_EQ(z.tstates, 4u * 0x20000);
    EXPECT_EQ(z.pc, 0);

    boot(z, m, {0xDD, 0xFD, 0x21, 0x34, 0x12});   // DD FD LD IY,$1234
    z80_step(&z);
    EXPECT_EQ(z.pc, 1);
    EXPECT_EQ(z.tstates, 4u);
    z80_step(&z);
    EXPECT_EQ(z.iy, 0x1234);
    EXPECT_EQ(z.ix, 0);
    EXPECT_EQ(z.tstates, 4u + 14);
    EXPECT_EQ(z.r, 3);
}

TEST(Z80Core, DisabledInterruptKeepsTheRequest) {
    z80_state z;
    tiny_machine m;
    boot(z, m, {0x00, 0x00});
    z.im = 1;
    z.irq = 1;
    z80_step(&z);
    EXPECT_EQ(z.pc, 1);
    EXPECT_EQ(z.irq, 1);
}

TEST(Z80Core, NmiBeforeMaskableAndEndsHalt) {
    z80_state z;
    tiny_machine m;
    boot(z, m, {0x76});   // HALT
    z.im = 1;
    z.iff1 = z.iff2 = 1;
    z80_step(&z);
    EXPECT_TRUE(z.halted);
    EXPECT_EQ(z.pc, 1);
    uint8_t r = z.r;
    z80_step(&z);   // halted: 4 T-states of refresh, PC stays
    EXPECT_EQ(z.tstates, 8u);
    EXPECT_EQ(z.pc, 1);
    EXPECT_EQ(z.r, uint8_t(r + 1));
    z80_pulse_nmi(&z);
    z.irq = 1;
    z80_step(&z);
    EXPECT_FALSE(z.halted);
    EXPECT_EQ(z.pc, 0x66);
    EXPECT_EQ(z.tstates, 12u + 11);
    EXPECT_EQ(z.iff1, 0);
    EXPECT_EQ(z.iff2, 1);   // RETN puts IFF1 back from it
    EXPECT_EQ(z.nmi, 0);
    EXPECT_EQ(z.irq, 1);   // the maskable request waits
    EXPECT_EQ(m.mem[0x7FFE] | m.mem[0x7FFF] << 8, 1);
}

// The runner itself: both file forms, per-file counts, --skip/--count, a difference found.
TEST(Z80Vectors, RunnerReadsBothFileFormsAndCounts) {
    char dir[] = "/tmp/z80vecXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const char* nop = R"({"name":"nop","initial":{"pc":0,"a":1,"r":0,"ram":[[0,0]]},)"
                      R"("final":{"pc":1,"a":1,"r":1,"ram":[[0,0]]},"cycles":4})";
    const char* out = R"({"name":"out","initial":{"pc":16,"a":7,"ram":[[16,211],[17,5]]},)"
                      R"("final":{"pc":18,"a":7},"cycles":11,"ports":[[1797,7,"w"]]})";
    const char* wrong = R"({"name":"wrong","initial":{"pc":0,"a":1,"ram":[[0,0]]},)"
                        R"("final":{"pc":1,"a":2},"cycles":4})";
    std::string a = std::string(dir) + "/a.json", b = std::string(dir) + "/b.jsonl";
    FILE* f = fopen(a.c_str(), "w");
    fprintf(f, "[%s,\n%s]\n", nop, out);
    fclose(f);
    f = fopen(b.c_str(), "w");
    fprintf(f, "%s\n%s\n\n", out, wrong);
    fclose(f);

    struct {
        long skip, count;
        long passed, failed;
        const char* line;
    } cases[] = {
        {0, -1, 3, 1, "b.jsonl: 1 passed, 1 failed"},
        {1, -1, 1, 1, "a.json: 1 passed, 0 failed"},
        {0, 1, 2, 0, "b.jsonl: 1 passed, 0 failed"},
    };
    for (auto& c : cases) {
        z80_vector_totals totals;
        bool read = false;
        std::string report = run_vectors(dir, c.skip, c.count, totals, &read);
        EXPECT_TRUE(read);
        EXPECT_EQ(totals.passed, c.passed) << report;
        EXPECT_EQ(totals.failed, c.failed) << report;
        EXPECT_NE(report.find(c.line), std::string::npos) << report;
        std::string closing =
            std::to_string(c.passed) + " passed, " + std::to_string(c.failed) + " failed\n";
        EXPECT_EQ(report.substr(report.size() - closing.size()), closing) << report;
        if (c.failed) {
            EXPECT_NE(report.find("FAIL wrong: a=1 (want 2)"), std::string::npos) << report;
        }
    }

    std::string bad = std::string(dir) + "/c.jsonl";   // a file that does not parse
    f = fopen(bad.c_str(), "w");
    fprintf(f, "%s\n{\"name\": [1, 2\n", nop);
    fclose(f);
    z80_vector_totals totals;
    bool read = true;
    std::string report = run_vectors(dir, 0, -1, totals, &read);
    EXPECT_FALSE(read);
    EXPECT_NE(report.find("c.jsonl line 2: expected ',' or ']'"), std::string::npos) << report;
    EXPECT_EQ(totals.passed, 3) << "the other files still run";
    remove(bad.c_str());
    remove(a.c_str());
    remove(b.c_str());
    rmdir(dir);
}
