// Checking translated routines against the interpreter: hand-written routines that follow the
// routine contract (entry check, counters before the accesses, exit with the next pc), some
// right and some with deliberate faults, run under verify_block on guest code in the program
// ROM.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/exec.h"
#include "core/interp_bridge.h"
#include "core/verify.h"
#include "machine/frame_loop.h"
#include "platform/m68k/m68k.h"
#include "tests/machine_fixture.h"
#include "video/video.h"

namespace {

constexpr uint32_t exit_target = 0x013000;
constexpr int64_t start_cycles = 1000;

// Deliberate translation faults, combinable.
enum : unsigned {
    wrong_value = 1 << 0,    // loads #$1235 where the code says #$1234
    no_read = 1 << 1,        // takes the value it should read as a constant
    no_write = 1 << 2,       // leaves out the store
    byte_read = 1 << 3,      // reads the word as two bytes
    extra_read = 1 << 4,     // reads once more after the store
    sets_t = 1 << 5,         // leaves the trace bit set
    sets_stopped = 1 << 6,   // leaves the processor stopped
    pc_upper = 1 << 7,       // leaves the exit target with an upper byte
};
unsigned fault;

void enter(uint32_t entry) {
    if (cpu.pc != entry) fatal_wrong_entry(cpu.pc);
}
void count(int64_t cost) {
    cpu.cycles += cost;
    cpu.native_insns += 1;
}
void set_word(uint32_t& reg, uint16_t v) { reg = (reg & 0xFFFF0000) | v; }
void move_flags(uint16_t v) {
    cpu.flag_n = v >> 15;
    cpu.flag_z = v == 0;
    cpu.flag_v = 0;
    cpu.flag_c = 0;
}
void move_flags8(uint8_t v) { move_flags(uint16_t(v << 8)); }
void leave(uint32_t target) {
    cpu.pc = fault & pc_upper ? target | 0xFF000000 : target;
    if (fault & sets_t) cpu.flag_t = 1;
    if (fault & sets_stopped) cpu.stopped = 1;
}

// 012000  303C 1234       move.w  #$1234,d0         8
// 012004  3239 0010 0002  move.w  ($100002).l,d1   16
// 01200A  33C0 0010 0000  move.w  d0,($100000).l   16
// 012010  4EF9 0001 3000  jmp     ($013000).l      12
constexpr uint32_t copy_entry = 0x012000;
// clang-format off
const std::initializer_list<uint16_t> copy_code = {0x303C, 0x1234, 0x3239, 0x0010, 0x0002,
                                                   0x33C0, 0x0010, 0x0000, 0x4EF9, 0x0001, 0x3000};
// clang-format on
constexpr int64_t copy_cycles = 8 + 16 + 16 + 12;

void copy_routine() {
    enter(copy_entry);
    count(8);
    set_word(cpu.d_regs[0], fault & wrong_value ? 0x1235 : 0x1234);
    move_flags(uint16_t(cpu.d_regs[0]));
    count(16);
    uint16_t v = fault & no_read     ? 0x8001
                 : fault & byte_read ? uint16_t(mem_read8(0x100002) << 8 | mem_read8(0x100003))
                                     : mem_read16(0x100002);
    set_word(cpu.d_regs[1], v);
    move_flags(v);
    count(16);
    if (!(fault & no_write)) mem_write16(0x100000, uint16_t(cpu.d_regs[0]));
    if (fault & extra_read) mem_read16(0x100004);
    move_flags(uint16_t(cpu.d_regs[0]));
    count(12);
    leave(exit_target);
}

// 012100  41F9 0010 0100  lea     ($100100).l,a0   12
// 012106  7E45            moveq   #69,d7            4
// 012108  30C7            move.w  d7,(a0)+          8
// 01210A  51CF FFFC       dbf     d7,$012108       10 looping, 14 expired
// 01210E  4EF9 0001 3000  jmp     ($013000).l      12
// 143 instructions and 70 writes; with wrong_value the last write stores 1 in place of 0.
constexpr uint32_t fill_entry = 0x012100;
const std::initializer_list<uint16_t> fill_code = {0x41F9, 0x0010, 0x0100, 0x7E45, 0x30C7,
                                                   0x51CF, 0xFFFC, 0x4EF9, 0x0001, 0x3000};

void fill_routine() {
    enter(fill_entry);
    count(12);
    cpu.a_regs[0] = 0x100100;
    count(4);
    cpu.d_regs[7] = 69;
    move_flags(69);
    for (;;) {
        count(8);
        uint16_t v = uint16_t(cpu.d_regs[7]);
        mem_write16(cpu.a_regs[0], fault & wrong_value && v == 0 ? 1 : v);
        cpu.a_regs[0] += 2;
        move_flags(v);
        uint16_t left = uint16_t(v - 1);
        set_word(cpu.d_regs[7], left);
        if (left == 0xFFFF) {
            count(14);
            break;
        }
        count(10);   // a taken backward branch: the budget check
        if (cpu.cycles >= cpu.cycle_target) {
            cpu.pc = 0x012108;
            return;
        }
    }
    count(12);
    leave(exit_target);
}

// 012200  13FC 0001 002F FFFF  move.b  #1,($2FFFFF).l    20   selects bank 1
// 012208  1039 0020 0001       move.b  ($200001).l,d0    16   a byte of the new bank
// 01220E  4EF9 0001 3000       jmp     ($013000).l       12
constexpr uint32_t bank_entry = 0x012200;
const std::initializer_list<uint16_t> bank_code = {0x13FC, 0x0001, 0x002F, 0xFFFF, 0x1039,
                                                   0x0020, 0x0001, 0x4EF9, 0x0001, 0x3000};

void bank_routine() {
    enter(bank_entry);
    count(20);
    mem_write8(0x2FFFFF, 1);
    count(16);
    uint8_t v = mem_read8(0x200001);
    cpu.d_regs[0] = (cpu.d_regs[0] & 0xFFFFFF00) | v;
    move_flags8(v);
    count(12);
    leave(exit_target);
}

// 012300  13C0 0030 0001       move.b  d0,($300001).l        16   watchdog kick
// 012306  13C0 003A 0013       move.b  d0,($3A0013).l        16   latch 1 cleared: game vectors
// 01230C  4E71                 nop                            4
// 01230E  33FC 0010 003C 0000  move.w  #$0010,($3C0000).l    20   video RAM address
// 012316  33FC ABCD 003C 0002  move.w  #$ABCD,($3C0002).l    20   video RAM data; address + 1
// 01231E  4EF9 0001 3000       jmp     ($013000).l           12
constexpr uint32_t ports_entry = 0x012300;
// clang-format off
const std::initializer_list<uint16_t> ports_code = {
    0x13C0, 0x0030, 0x0001, 0x13C0, 0x003A, 0x0013, 0x4E71, 0x33FC, 0x0010,
    0x003C, 0x0000, 0x33FC, 0xABCD, 0x003C, 0x0002, 0x4EF9, 0x0001, 0x3000};
// clang-format on

void ports_routine() {
    enter(ports_entry);
    count(16);
    mem_write8(0x300001, uint8_t(cpu.d_regs[0]));
    count(16);
    mem_write8(0x3A0013, uint8_t(cpu.d_regs[0]));
    move_flags8(uint8_t(cpu.d_regs[0]));
    count(4);
    count(20);
    mem_write16(0x3C0000, 0x0010);
    count(20);
    mem_write16(0x3C0002, 0xABCD);
    move_flags(0xABCD);
    count(12);
    leave(exit_target);
}

// 012400  33C0 0010 0005  move.w  d0,($100005).l   16   an odd address: the word at $100004
// 012406  4E40            trap    #0                 4 + 34, vector 32 at $000080
// Both word accesses at odd addresses are made at the even address below, by the routine and
// by the interpreter alike; with an odd A7 so are the three words of the exception frame.
constexpr uint32_t odd_entry = 0x012400;
constexpr uint32_t trap_handler = 0x015000;
const std::initializer_list<uint16_t> odd_code = {0x33C0, 0x0010, 0x0005, 0x4E40};

void odd_routine() {
    enter(odd_entry);
    count(16);
    mem_write16(0x100005, uint16_t(cpu.d_regs[0]));
    move_flags(uint16_t(cpu.d_regs[0]));
    count(4);
    cpu_exception(32, odd_entry + 8);
}

struct verify_machine : test_machine {
    verify_machine() {
        m68k_init();
        m68k_set_cpu_type(M68K_CPU_TYPE_68000);
        place(copy_entry, copy_code);
        place(fill_entry, fill_code);
        place(bank_entry, bank_code);
        place(ports_entry, ports_code);
        place(odd_entry, odd_code);
        reset_state(copy_entry);
        memset(work_ram, 0, sizeof work_ram);
        work_ram[2] = 0x80;   // $100002 holds $8001
        work_ram[3] = 0x01;
        verify_blocks_checked = 0;
        verify_mismatches = 0;
        fault = 0;
    }
    void place(uint32_t address, std::initializer_list<uint16_t> words) {
        for (uint16_t w : words) {
            program[address++] = uint8_t(w >> 8);
            program[address++] = uint8_t(w);
        }
    }
    // Supervisor mode with every interrupt admitted and one pending: the replay must still
    // take none, as the routine took none.
    void reset_state(uint32_t pc) {
        for (auto& d : cpu.d_regs) d = 0;
        cpu.d_regs[1] = 0xAAAA5555;
        cpu.a_regs[7] = 0x10F000;
        cpu.other_sp = 0x10E000;
        cpu.pc = pc;
        cpu.flag_s = 1;
        cpu.int_mask = 0;
        cpu.flag_t = cpu.stopped = 0;
        cpu.cycles = start_cycles;
        cpu.cycle_target = 1'000'000;
        irq_pending = irq_vblank_bit;
    }
};

std::string run_block(recompiled_routine* routine) {
    testing::internal::CaptureStderr();
    verify_block(routine);
    return testing::internal::GetCapturedStderr();
}

std::string disassembly(std::initializer_list<uint32_t> pcs) {
    std::string out;
    for (uint32_t p : pcs) {
        char text[128] = "";
        m68k_disassemble(text, p, M68K_CPU_TYPE_68000);
        char line[160];
        snprintf(line, sizeof line, "    %06X  %s\n", p, text);
        out += line;
    }
    return out;
}

// One row of the side-by-side logs; an empty cell for a side without the row.
std::string log_row(const std::string& native, const std::string& interp) {
    return "    native " + native + std::string(24 - native.size(), ' ') + " interp " + interp;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    return lines;
}

}   // namespace

TEST(Verify, AgreeingBlockPrintsNothingAndCounts) {
    verify_machine m;
    uint64_t interpreted = total_interp_insns, native_blocks = total_native_blocks;
    std::string out = run_block(copy_routine);
    EXPECT_EQ(out, "");
    EXPECT_EQ(total_interp_insns, interpreted);      // a replay is not interpreted running
    EXPECT_EQ(total_native_blocks, native_blocks);   // the dispatcher counts the block
    EXPECT_EQ(verify_blocks_checked, 1u);
    EXPECT_EQ(verify_mismatches, 0u);
    EXPECT_EQ(replaying, 0);
    EXPECT_EQ(cpu.pc, exit_target);
    EXPECT_EQ(cpu.d_regs[0], 0x1234u);
    EXPECT_EQ(cpu.d_regs[1], 0xAAAA8001u);
    EXPECT_EQ(cpu.cycles, start_cycles + copy_cycles);
    EXPECT_EQ(cpu.native_insns, 4u);
    EXPECT_EQ(mem_read16(0x100000), 0x1234);
    EXPECT_NE(cpu.read_pages[0x10], nullptr);   // the tables are back
    EXPECT_NE(cpu.write_pages[0x10], nullptr);
}

// Each way the native accesses can differ from the interpreter's, with the first difference
// as the bus line describes it and where the replay's cursor ended: a replay that meets the
// native record again after an extra or missing access goes on in step.
TEST(Verify, AccessDifferences) {
    struct {
        unsigned fault;
        const char* bus;
        uint64_t cursor;
        const char* shows;
    } cases[] = {
        {extra_read, "interpreter made 2 accesses, native 3", 2, "native made one more"},
        {no_write, "interpreter write16 $100000=1234 after native's last access", 1,
         "interpreter made one more write"},
        {no_read | no_write, "interpreter read16 $100002 after native's last access", 0,
         "interpreter read with the native log empty"},
        {byte_read, "interpreter read16 $100002 where native did read8 $100002", 0,
         "another size at the same address; the store is matched against the same record"},
        {no_read, "interpreter read16 $100002 where native did write16 $100000", 1,
         "an extra interpreter read, then back in step"},
        {wrong_value, "interpreter write16 $100000=1234 where native did write16 $100000=1235", 1,
         "another value written"},
    };
    for (auto& c : cases) {
        verify_machine m;
        fault = c.fault;
        std::vector<std::string> out = lines_of(run_block(copy_routine));
        ASSERT_GE(out.size(), 2u) << c.shows;
        EXPECT_EQ(out[0], "[verify] MISMATCH in block entered at $012000 (4 instructions)")
            << c.shows;
        EXPECT_EQ(out[1], std::string("  bus: ") + c.bus) << c.shows;
        EXPECT_EQ(replay_cursor, c.cursor) << c.shows;
        EXPECT_EQ(verify_mismatches, 1u) << c.shows;
        EXPECT_EQ(verify_blocks_checked, 1u) << c.shows;
    }
}

// A read that matches nothing is answered with 0, and the report shows both logs side by
// side, the register that differs and the replayed instructions.
TEST(Verify, ReportOfAnUnmatchedRead) {
    verify_machine m;
    fault = no_read | no_write;
    EXPECT_EQ(run_block(copy_routine),
              "[verify] MISMATCH in block entered at $012000 (4 instructions)\n"
              "  bus: interpreter read16 $100002 after native's last access\n" +
                  log_row("", "R16 $100002=0") + "\n" + log_row("", "W16 $100000=1234") +
                  "\n"
                  "  D1 native AAAA8001 interp AAAA0000\n" +
                  disassembly({0x012000, 0x012004, 0x01200A, 0x012010}) +
                  "  first difference at $012004  move.w  $100002.l,d1 (instruction 2 of 4)\n"
                  "  D1 last written at $012004  move.w  $100002.l,d1 (instruction 2 of 4)\n");
    EXPECT_EQ(mem_read16(0x100000), 0);   // the replay's store was only compared
}

// The native result stands after a mismatch: its store, its registers, its clock.
TEST(Verify, NativeResultStandsAfterMismatch) {
    verify_machine m;
    fault = wrong_value;
    std::string out = run_block(copy_routine);
    EXPECT_NE(out.find("  D0 native 00001235 interp 00001234\n"), std::string::npos) << out;
    EXPECT_NE(out.find(log_row("R16 $100002=8001", "R16 $100002=0") + "\n" +
                       log_row("W16 $100000=1235", "W16 $100000=1234") + "\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(mem_read16(0x100000), 0x1235);
    EXPECT_EQ(cpu.d_regs[0], 0x1235u);
    EXPECT_EQ(cpu.d_regs[1], 0xAAAA8001u);
    EXPECT_EQ(cpu.pc, exit_target);
    EXPECT_EQ(cpu.cycles, start_cycles + copy_cycles);
    EXPECT_EQ(cpu.native_insns, 4u);
    EXPECT_EQ(verify_mismatches, 1u);
}

// T, stopped and the PC's upper byte are left out of the comparison, and the native values
// stand; with a real difference beside them the SR and PC lines still show them.
TEST(Verify, StateLeftOutOfTheComparison) {
    struct {
        unsigned fault;
        const char* shows;
    } cases[] = {
        {sets_t, "trace bit"},
        {sets_stopped, "stopped"},
        {pc_upper, "upper byte of the exit pc"},
        {sets_t | sets_stopped | pc_upper, "all three"},
    };
    for (auto& c : cases) {
        verify_machine m;
        fault = c.fault;
        EXPECT_EQ(run_block(copy_routine), "") << c.shows;
        EXPECT_EQ(verify_mismatches, 0u) << c.shows;
        EXPECT_EQ(cpu.flag_t, c.fault & sets_t ? 1 : 0) << c.shows;
        EXPECT_EQ(cpu.stopped, c.fault & sets_stopped ? 1 : 0) << c.shows;
        EXPECT_EQ(cpu.pc, c.fault & pc_upper ? 0xFF013000u : exit_target) << c.shows;
    }

    verify_machine m;
    fault = sets_t | sets_stopped | pc_upper | wrong_value;
    std::vector<std::string> out = lines_of(run_block(copy_routine));
    ASSERT_GE(out.size(), 7u);
    std::vector<std::string> registers(out.begin() + 4, out.begin() + 7);
    EXPECT_EQ(registers, (std::vector<std::string>{
                             "  D0 native 00001235 interp 00001234",
                             "  PC native FF013000 interp 013000",
                             "  SR native A000 interp 2000 (XNZVC)",
                         }));
}

// A block of 143 instructions and 70 writes: the logs show their first 64 rows, the history
// the last 48 replayed PCs, oldest first.
TEST(Verify, LongBlockKeepsFirstAccessesAndLastPcs) {
    verify_machine m;
    fault = wrong_value;
    m.reset_state(fill_entry);
    std::vector<std::string> out = lines_of(run_block(fill_routine));
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[0], "[verify] MISMATCH in block entered at $012100 (143 instructions)");
    EXPECT_EQ(out[1], "  bus: interpreter write16 $10018A=0 where native did write16 $10018A=1");
    EXPECT_EQ(out[2], log_row("W16 $100100=45", "W16 $100100=45"));

    std::vector<std::string> rows, pcs;
    for (auto& l : out) {
        if (l.rfind("    native ", 0) == 0) rows.push_back(l);
        else if (l.rfind("    0121", 0) == 0) pcs.push_back(l.substr(0, 10));
    }
    ASSERT_EQ(rows.size(), 64u);
    EXPECT_EQ(rows.back(), log_row("W16 $10017E=6", "W16 $10017E=6"));
    // Steps 95-142: the dbf of turn 47, then 23 turns of move and dbf, then the jmp.
    std::vector<std::string> expect;
    expect.push_back("    01210A");
    for (int turn = 0; turn < 23; turn++) {
        expect.push_back("    012108");
        expect.push_back("    01210A");
    }
    expect.push_back("    01210E");
    EXPECT_EQ(pcs, expect);
    EXPECT_EQ(out.back(),
              "  first difference at $012108  move.w  d7,(a0)+ (instruction 141 of 143)");
    EXPECT_EQ(out.size(), 2u + 64u + 48u + 1u);   // no register differs

    EXPECT_EQ(mem_read16(0x10018A), 1);   // the native store stands
    EXPECT_EQ(cpu.a_regs[0], 0x10018Cu);
    EXPECT_EQ(cpu.d_regs[7], 0xFFFFu);
}

// A wrong translation is found from the report: its last lines name the guest instruction
// that made the first differing access, and the last one that set what differs at the end.
TEST(Verify, ReportLeadsToTheInstructionAtFault) {
    struct {
        unsigned fault;
        const char* line;
        const char* shows;
    } cases[] = {
        {wrong_value, "  D0 last written at $012000  move.w  #$1234,d0 (instruction 1 of 4)",
         "a wrong immediate shows at the store, and the register names its load"},
        {byte_read, "  first difference at $012004  move.w  $100002.l,d1 (instruction 2 of 4)",
         "a read of the wrong size"},
        {no_write, "  first difference at $01200A  move.w  d0,$100000.l (instruction 3 of 4)",
         "a store left out"},
    };
    for (auto& c : cases) {
        verify_machine m;
        fault = c.fault;
        std::string out = run_block(copy_routine);
        EXPECT_NE(out.find(std::string(c.line) + "\n"), std::string::npos) << c.shows << "\n"
                                                                           << out;
    }
}

// Only the first 20 mismatches of a run are printed; all are counted.
TEST(Verify, MismatchesPastTwentyAreCountedSilently) {
    verify_machine m;
    fault = wrong_value;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 20; i++) {
        m.reset_state(copy_entry);
        verify_block(copy_routine);
    }
    std::string first = testing::internal::GetCapturedStderr();
    size_t headers = 0;
    for (size_t at = 0; (at = first.find("[verify] MISMATCH", at)) != std::string::npos; at++)
        headers++;
    EXPECT_EQ(headers, 20u);

    m.reset_state(copy_entry);
    EXPECT_EQ(run_block(copy_routine), "");
    EXPECT_EQ(verify_mismatches, 21u);
    EXPECT_EQ(verify_blocks_checked, 21u);
    EXPECT_EQ(mem_read16(0x100000), 0x1235);   // a silent mismatch keeps the native result too
}

// A bank switch made by the recorded run is in the restored tables, and the read after it in
// the same block already saw the new bank.
TEST(Verify, BankSwitchDuringTheRunStays) {
    verify_machine m;
    m.reset_state(bank_entry);
    EXPECT_EQ(run_block(bank_routine), "");
    EXPECT_EQ(cpu.bank_offset, 0x100000u);
    EXPECT_EQ(program_page_at(0x200000), 0x20);   // bank 1 is the image's third megabyte
    EXPECT_EQ(cpu.d_regs[0] & 0xFF, 0x20u);
    EXPECT_EQ(verify_blocks_checked, 1u);
}

// The checks themselves: a read matches only a read, a difference leaves the cursor where it
// is and only the first is described, a read that matches nothing gets 0, and the address
// counts on its low 24 bits.
TEST(Verify, ReplayChecksMatchTheRecordAtTheCursor) {
    const bus_access log[] = {{access_write, 2, 0x100000, 0x1234},
                              {access_read, 1, 0x300001, 0x5A}};
    native_log = log;
    native_log_count = 2;
    replay_cursor = 0;
    verify_failed = 0;
    interp_access_count = 0;

    EXPECT_EQ(verify_replay_read(0x100000, 2), 0u);
    EXPECT_STREQ(verify_message, "interpreter read16 $100000 where native did write16 $100000");
    EXPECT_EQ(verify_replay_read(0x300001, 1), 0u);   // still facing the write
    EXPECT_EQ(replay_cursor, 0u);
    verify_replay_write(0x100000, 2, 0x1234);
    EXPECT_EQ(verify_replay_read(0xFF300001, 1), 0x5Au);
    EXPECT_EQ(replay_cursor, 2u);
    EXPECT_EQ(verify_failed, 1);
    EXPECT_STREQ(verify_message, "interpreter read16 $100000 where native did write16 $100000");

    EXPECT_EQ(interp_access_count, 4u);
    EXPECT_EQ(interp_log[3].kind, access_read);
    EXPECT_EQ(interp_log[3].address, 0x300001u);
    EXPECT_EQ(interp_log[3].value, 0u);   // reads are logged without their value
    EXPECT_EQ(interp_log[2].value, 0x1234u);
}

// Devices are reached by the recorded run alone: the watchdog was kicked at the cycle count
// of the native store, not again at the end of the block; the video RAM data write stepped
// the address once, so only one word was written; and the latch that put the game's vectors
// on page 0 is in the tables put back after the recording.
TEST(Verify, DevicesReachedOnceByTheNativeRun) {
    verify_machine m;
    m.reset_state(ports_entry);
    video_reset();
    ASSERT_EQ(mem_read8(0), 'S');   // system vectors on page 0
    watchdog_deadline = 0;
    EXPECT_EQ(run_block(ports_routine), "");
    EXPECT_EQ(watchdog_deadline, start_cycles + 16 + watchdog_period);
    EXPECT_EQ(cpu.cycles, start_cycles + 88);
    EXPECT_EQ(mem_read8(0), 'P');   // the game's first page
    video_write_reg(0x3C0000, 0x0010);
    EXPECT_EQ(video_read_reg(0x3C0000), 0xABCD);
    video_write_reg(0x3C0000, 0x0011);
    EXPECT_EQ(video_read_reg(0x3C0000), 0);   // no second word
    EXPECT_EQ(verify_blocks_checked, 1u);
}

// Word accesses at odd addresses are compared at the even address they are made at: a store
// to an odd address, and an exception frame pushed below an odd supervisor stack pointer.
TEST(Verify, OddWordAddressesAgreeWithTheInterpreter) {
    for (uint32_t a7 : {0x10F000u, 0x10F001u}) {
        verify_machine m;
        m.reset_state(odd_entry);
        m.place(0x80, {uint16_t(trap_handler >> 16), uint16_t(trap_handler)});
        bus_select_vectors(0);
        cpu.a_regs[7] = a7;
        cpu.d_regs[0] = 0xBEEF;
        EXPECT_EQ(run_block(odd_routine), "") << std::hex << a7;
        EXPECT_EQ(verify_mismatches, 0u);
        EXPECT_EQ(mem_read16(0x100004), 0xBEEF);
        EXPECT_EQ(cpu.pc, trap_handler);
        EXPECT_EQ(cpu.a_regs[7], a7 - 6);
        EXPECT_EQ(mem_read16(0x10EFFA), 0x2008) << "the old SR, N from the store";
        EXPECT_EQ(mem_read32(0x10EFFC), odd_entry + 8) << "the PC to return to";
    }
}
