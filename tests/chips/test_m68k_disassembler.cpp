// The 68000 disassembler: its text for a table of instructions, and its lengths, mnemonics
// and operands against the m68k objdump over every opcode word.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/m68k/m68k.h"
#include "tests/vectors/m68k_vector_runner.h"

namespace {

// Serves code to the disassembler from a buffer mapped at $000000 upwards for the life of
// the fixture, the rest of its last page erased and the pages past it missing.
class CodePages {
public:
    explicit CodePages(const std::vector<uint8_t>& code) {
        size_t pages = (code.size() + flat_memory::page_bytes - 1) / flat_memory::page_bytes;
        memset(mem_.ram.get(), 0xFF, pages * flat_memory::page_bytes);
        if (!code.empty()) memcpy(mem_.ram.get(), code.data(), code.size());
        for (size_t p = pages; p < m68k_page_count; p++) mem_.read_pages[p] = nullptr;
    }

private:
    flat_memory mem_;
};

std::vector<uint8_t> big_endian(const std::vector<uint16_t>& words) {
    std::vector<uint8_t> bytes;
    for (uint16_t w : words) {
        bytes.push_back(uint8_t(w >> 8));
        bytes.push_back(uint8_t(w));
    }
    return bytes;
}

struct disassembly {
    uint32_t length;
    std::string text;
};

disassembly disassemble(uint32_t address) {
    char text[128];
    uint32_t length = m68k_disassemble(text, address, M68K_CPU_TYPE_68000);
    return {length, text};
}

// The text up to the first blank.
std::string mnemonic_of(const std::string& text) { return text.substr(0, text.find(' ')); }

}   // namespace

TEST(M68kDisassembler, PrintsOperandsInMotorolaSyntax) {
    // clang-format off
    struct { std::vector<uint16_t> code; uint32_t length; const char* text; } cases[] = {
        {{0x2028, 0x0010}, 4, "move.l  $10(a0),d0"},
        {{0x3030, 0x18FE}, 4, "move.w  -$2(a0,d1.l),d0"},
        {{0x3030, 0xF000}, 4, "move.w  $0(a0,sp.w),d0"},           // address-register index
        {{0x3038, 0x8000}, 4, "move.w  $ffff8000.w,d0"},           // absolute word sign-extends
        {{0x21FC, 0x1234, 0x5678, 0x0100}, 8, "move.l  #$12345678,$100.w"},
        {{0x23FC, 0x1234, 0x5678, 0x00FF, 0x0000}, 10, "move.l  #$12345678,$ff0000.l"},
        {{0x0C00, 0x12FF}, 4, "cmpi.b  #$ff,d0"},                  // byte immediate: low byte
        {{0x48E7, 0xFFFE}, 4, "movem.l d0-d7/a0-a6,-(sp)"},        // -(An): mask reversed
        {{0x4CDF, 0x7FFF}, 4, "movem.l (sp)+,d0-d7/a0-a6"},
        {{0x4C98, 0xC0C1}, 4, "movem.w (a0)+,d0/d6-d7/a6-sp"},
        {{0x48F0, 0x5555, 0xF0F0}, 6, "movem.l d0/d2/d4/d6/a0/a2/a4/a6,-$10(a0,sp.w)"},
        {{0x4CB9, 0x0003, 0x0012, 0x3456}, 8, "movem.w $123456.l,d0-d1"},  // mask before address
        {{0x0839, 0x0003, 0x0012, 0x3456}, 8, "btst    #3,$123456.l"},      // bit number first
        {{0x013C, 0x00C1}, 4, "btst    d0,#$c1"},                  // the tested byte itself
        {{0x6000, 0xFFFE}, 4, "bra.w   $001000"},                  // from the word after opcode
        {{0x66FE}, 2, "bne.s   $001000"},
        {{0x51C8, 0xFFFC}, 4, "dbf     d0,$000ffe"},
        {{0x41FA, 0x0010}, 4, "lea     $001012(pc),a0"},           // target of the PC mode
        {{0x303B, 0x10FE}, 4, "move.w  $001000(pc,d1.w),d0"},
        {{0x4E56, 0xFFF0}, 4, "link.w  a6,#-$10"},
        {{0x5F48}, 2, "subq.w  #7,a0"},
        {{0x70FF}, 2, "moveq   #-1,d0"},
        {{0xE548}, 2, "lsl.w   #2,d0"},
        {{0xE3A8}, 2, "lsl.l   d1,d0"},
        {{0xC340}, 2, "exg     d1,d0"},
        {{0xC749}, 2, "exg     a3,a1"},
        {{0xC388}, 2, "exg     d1,a0"},
        {{0x8300}, 2, "sbcd    d0,d1"},
        {{0xD549}, 2, "addx.w  -(a1),-(a2)"},
        {{0x0188, 0x0004}, 4, "movep.w d0,$4(a0)"},
        {{0x46FC, 0x2700}, 4, "move.w  #$2700,sr"},
        {{0x023C, 0x00FE}, 4, "andi.b  #$fe,ccr"},
        {{0x4E6F}, 2, "move.l  usp,sp"},
        {{0x4E4F}, 2, "trap    #15"},
        {{0x4E75}, 2, "rts"},
        {{0x4AFC}, 2, "illegal"},
        {{0xA123}, 2, "dc.w    $a123"},
        {{0x4E7B, 0x0801}, 2, "dc.w    $4e7b"},                   // a later processor's MOVEC
    };
    // clang-format on
    for (auto& c : cases) {
        std::vector<uint8_t> image(0x1000, 0xFF);
        auto code = big_endian(c.code);
        image.insert(image.end(), code.begin(), code.end());
        CodePages pages(image);
        disassembly d = disassemble(0x1000);
        EXPECT_EQ(d.length, c.length) << c.text;
        EXPECT_EQ(d.text, c.text);
    }
}

TEST(M68kDisassembler, CpuTypeOutsideOneToNineWritesNothing) {
    CodePages pages(big_endian({0x4E71}));
    for (uint32_t type : {0u, 10u, 0xFFFFFFFFu}) {
        char text[128];
        memset(text, '*', sizeof text);
        EXPECT_EQ(m68k_disassemble(text, 0, type), 0u) << type;
        EXPECT_EQ(text[0], '*') << type;
    }
    for (uint32_t type : {1u, 9u}) {
        char text[128];
        EXPECT_EQ(m68k_disassemble(text, 0, type), 2u) << type;
        EXPECT_STREQ(text, "nop") << type;
    }
}

namespace {

// Every opcode word in a 16-byte slot of its own, followed by seven copies of one fixed
// extension word. The fill word is itself a two-byte instruction (a MOVEQ), so objdump,
// having decoded a slot's instruction (10 bytes at most), steps through the rest of the slot
// and starts the next slot in step. As an extension word it is a valid brief index word
// (bits 10-8 clear).
constexpr unsigned slot_bytes = 16;
constexpr unsigned opcode_count = 0x10000;

std::vector<uint8_t> opcode_blob(uint16_t fill) {
    std::vector<uint16_t> words;
    words.reserve(opcode_count * slot_bytes / 2);
    for (unsigned op = 0; op < opcode_count; op++) {
        words.push_back(uint16_t(op));
        for (unsigned i = 1; i < slot_bytes / 2; i++) words.push_back(fill);
    }
    return big_endian(words);
}

struct objdump_line {
    uint32_t length = 0;
    std::string mnemonic;
    std::string operands;
};

// Runs a program with its output on a pipe, without a shell; nullptr if it cannot start.
FILE* run_reading(const std::vector<std::string>& args, pid_t* pid) {
    int fds[2];
    if (pipe(fds) != 0) return nullptr;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int failed = posix_spawnp(pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (failed) {
        close(fds[0]);
        return nullptr;
    }
    return fdopen(fds[0], "r");
}

// Runs the m68k objdump on the blob and returns, per slot, the first instruction's length,
// mnemonic and operands. Slots it did not start at (out of step) keep length 0; no slots at
// all when objdump did not run.
std::vector<objdump_line> objdump_slots(const std::vector<uint8_t>& blob) {
    std::vector<objdump_line> slots;
    std::string name = testing::TempDir() + "halvorn-disasm-XXXXXX";
    std::vector<char> path(name.begin(), name.end());
    path.push_back('\0');
    int fd = mkstemp(path.data());
    if (fd < 0) return slots;
    bool written = write(fd, blob.data(), blob.size()) == ssize_t(blob.size());
    close(fd);
    pid_t pid;
    FILE* p = written ? run_reading({"m68k-linux-gnu-objdump", "-D", "-z", "-b", "binary", "-m",
                                     "m68k:68000", path.data()},
                                    &pid)
                      : nullptr;
    if (p) {
        // Instruction lines: "   1c:\t3030 1834      \tmovew %a0@(34,%d1:l),%d0"
        struct start {
            uint32_t at;
            std::string mnemonic, operands;
        };
        std::vector<start> starts;
        char buf[512];
        while (fgets(buf, sizeof buf, p)) {
            char* colon = strchr(buf, ':');
            if (!colon || colon[1] != '\t') continue;
            char* end;
            unsigned long at = strtoul(buf, &end, 16);
            if (end != colon) continue;
            char* tab = strchr(colon + 2, '\t');
            if (!tab) continue;   // continuation line of a long instruction
            std::string text(tab + 1);
            if (!text.empty() && text.back() == '\n') text.pop_back();
            size_t blank = text.find(' ');
            starts.push_back({uint32_t(at), text.substr(0, blank),
                              blank == std::string::npos ? "" : text.substr(blank + 1)});
        }
        fclose(p);
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && !starts.empty()) {
            slots.resize(opcode_count);
            for (size_t i = 0; i < starts.size(); i++) {
                uint32_t at = starts[i].at;
                if (at % slot_bytes || at / slot_bytes >= opcode_count) continue;
                uint32_t next = i + 1 < starts.size() ? starts[i + 1].at : uint32_t(blob.size());
                slots[at / slot_bytes] = {next - at, starts[i].mnemonic, starts[i].operands};
            }
        }
    }
    unlink(path.data());
    return slots;
}

// objdump writes the size as the mnemonic's last letter ("movel", "bras", "addqw") and data
// words as ".short". Turned into the disassembler's form mechanically: a whole 68000
// mnemonic stays as it is ("scs", "tas", "dbls"); otherwise a trailing b/w/l/s that leaves a
// 68000 mnemonic becomes a suffix.
const std::set<std::string>& mnemonics_68000() {
    static const std::set<std::string> names = [] {
        std::set<std::string> s = {
            "abcd",  "add",     "adda",  "addi",  "addq", "addx",  "and",  "andi", "asl",
            "asr",   "bchg",    "bclr",  "bra",   "bset", "bsr",   "btst", "chk",  "clr",
            "cmp",   "cmpa",    "cmpi",  "cmpm",  "divs", "divu",  "eor",  "eori", "exg",
            "ext",   "illegal", "jmp",   "jsr",   "lea",  "link",  "lsl",  "lsr",  "move",
            "movea", "movem",   "movep", "moveq", "muls", "mulu",  "nbcd", "neg",  "negx",
            "nop",   "not",     "or",    "ori",   "pea",  "reset", "rol",  "ror",  "roxl",
            "roxr",  "rte",     "rtr",   "rts",   "sbcd", "stop",  "sub",  "suba", "subi",
            "subq",  "subx",    "swap",  "tas",   "trap", "trapv", "tst",  "unlk"};
        const char* conditions[] = {"t",  "f",  "hi", "ls", "cc", "cs", "ne", "eq",
                                    "vc", "vs", "pl", "mi", "ge", "lt", "gt", "le"};
        for (const char* c : conditions) {
            s.insert(std::string("db") + c);
            s.insert(std::string("s") + c);
            if (strcmp(c, "t") && strcmp(c, "f")) s.insert(std::string("b") + c);
        }
        return s;
    }();
    return names;
}

std::string translate_objdump(const std::string& m) {
    if (m == ".short") return "dc.w";
    const auto& names = mnemonics_68000();
    if (names.count(m)) return m;
    if (m.size() > 1 && strchr("bwls", m.back()) && names.count(m.substr(0, m.size() - 1)))
        return m.substr(0, m.size() - 1) + "." + m.back();
    return "?" + m;   // not a 68000 mnemonic: never agrees
}

// objdump's operands (MIT syntax) in Motorola form, mechanically:
//   %a0@ (a0)   %a0@+ (a0)+   %a0@- -(a0)   %a0@(16) 16(a0)   %a0@(34,%d7:l) $34(a0,d7.l)
std::string motorola_operands(const std::string& mit) {
    std::string s;
    for (char c : mit)
        if (c != '%') s += c;
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        size_t at = s.find('@', i);
        if (at == std::string::npos) {
            out += s.substr(i);
            break;
        }
        // The base register is the name just before the '@'.
        size_t base = at;
        while (base > i && isalnum(static_cast<unsigned char>(s[base - 1]))) base--;
        out += s.substr(i, base - i);
        std::string reg = s.substr(base, at - base);
        if (at + 1 < s.size() && s[at + 1] == '(') {
            size_t close = s.find(')', at);
            std::string inner = s.substr(at + 2, close - at - 2);
            size_t comma = inner.find(',');
            std::string disp = inner.substr(0, comma);
            // With an index register objdump writes the displacement in hexadecimal without
            // a prefix, as 64 bits when it is negative.
            if (comma != std::string::npos && disp.compare(0, 2, "0x") != 0) disp = "$" + disp;
            out += disp + "(" + reg;
            if (comma != std::string::npos) {
                std::string index = inner.substr(comma + 1);
                std::replace(index.begin(), index.end(), ':', '.');
                out += "," + index;
            }
            out += ")";
            i = close + 1;
        } else if (at + 1 < s.size() && s[at + 1] == '+') {
            out += "(" + reg + ")+";
            i = at + 2;
        } else if (at + 1 < s.size() && s[at + 1] == '-') {
            out += "-(" + reg + ")";
            i = at + 2;
        } else {
            out += "(" + reg + ")";
            i = at + 1;
        }
    }
    return out;
}

// One spelling for operands that mean the same, applied to both sides: registers by their
// numbers (sp a7, fp a6), register lists as the set they name, every number as hexadecimal
// (immediates cut to the operation's size, addresses to 24 bits), no .w/.l after an
// absolute address.
int register_number(const std::string& name) {
    if (name == "sp") return 15;
    if (name == "fp") return 14;
    if (name.size() == 2 && (name[0] == 'd' || name[0] == 'a') && name[1] >= '0' && name[1] <= '7')
        return (name[0] == 'a' ? 8 : 0) + (name[1] - '0');
    return -1;
}

// "d0-d3/a6/sp" as a 16-bit set (bit 0 d0 ... bit 15 a7), or -1 when it is no list.
int register_set(const std::string& operand) {
    int set = 0;
    size_t i = 0;
    while (i <= operand.size()) {
        size_t end = operand.find('/', i);
        if (end == std::string::npos) end = operand.size();
        std::string item = operand.substr(i, end - i);
        size_t dash = item.find('-');
        int first = register_number(item.substr(0, dash));
        int last = dash == std::string::npos ? first : register_number(item.substr(dash + 1));
        if (first < 0 || last < first) return -1;
        for (int r = first; r <= last; r++) set |= 1 << r;
        i = end + 1;
    }
    return set;
}

std::string canonical_operand(const std::string& operand, uint32_t immediate_mask) {
    int set = register_set(operand);
    if (set >= 0) return "regs:" + std::to_string(set);
    const uint32_t mask = !operand.empty() && operand[0] == '#' ? immediate_mask : 0xFFFFFF;
    std::string out;
    size_t i = 0;
    while (i < operand.size()) {
        bool boundary = i == 0 || !isalnum(static_cast<unsigned char>(operand[i - 1]));
        size_t j = i;
        bool negative =
            boundary && operand[j] == '-' && j + 1 < operand.size() &&
            (operand[j + 1] == '$' || isdigit(static_cast<unsigned char>(operand[j + 1])));
        if (negative) j++;
        bool hex = operand[j] == '$' || operand.compare(j, 2, "0x") == 0;
        bool number = boundary && (hex || isdigit(static_cast<unsigned char>(operand[j])));
        if (!number) {
            out += operand[i++];
            continue;
        }
        j += operand[j] == '$' ? 1 : hex ? 2 : 0;
        char* end;
        unsigned long long value = strtoull(operand.c_str() + j, &end, hex ? 16 : 10);
        if (negative) value = 0 - value;
        char buf[24];
        snprintf(buf, sizeof buf, "<%x>", uint32_t(value) & mask);
        out += buf;
        i = size_t(end - operand.c_str());
        if (operand.compare(i, 2, ".w") == 0 || operand.compare(i, 2, ".l") == 0) i += 2;
    }
    // Register names inside addressing modes.
    for (auto [from, to] : {std::pair{"sp", "a7"}, std::pair{"fp", "a6"}}) {
        for (size_t at = out.find(from); at != std::string::npos; at = out.find(from, at))
            out.replace(at, 2, to);
    }
    return out;
}

// Immediates are compared within the width of their field: the size suffix's, else the
// byte of a bit number or MOVEQ, the word of STOP.
uint32_t immediate_mask(const std::string& mnemonic) {
    if (mnemonic.size() > 2 && mnemonic[mnemonic.size() - 2] == '.') {
        char size = mnemonic.back();
        return size == 'b' ? 0xFF : size == 'w' ? 0xFFFF : 0xFFFFFFFF;
    }
    for (const char* byte_field : {"btst", "bchg", "bclr", "bset", "moveq"})
        if (mnemonic == byte_field) return 0xFF;
    return mnemonic == "stop" ? 0xFFFF : 0xFFFFFFFF;
}

std::string canonical_operands(const std::string& text, const std::string& mnemonic) {
    const uint32_t mask = immediate_mask(mnemonic);
    std::string out;
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); i++) {
        if (i < text.size() && text[i] == '(') depth++;
        if (i < text.size() && text[i] == ')') depth--;
        if (i == text.size() || (text[i] == ',' && depth == 0)) {
            if (!out.empty()) out += " , ";
            out += canonical_operand(text.substr(start, i - start), mask);
            start = i + 1;
        }
    }
    return out;
}

// The operands of a disassembly line: what follows the mnemonic and its padding.
std::string operands_of(const std::string& text) {
    size_t blank = text.find(' ');
    if (blank == std::string::npos) return "";
    size_t first = text.find_first_not_of(' ', blank);
    return first == std::string::npos ? "" : text.substr(first);
}

// Opcode words that objdump decodes although a 68000 does not, each with the reason.
const char* objdump_not_68000(uint16_t op, const std::string& objdump_mnemonic) {
    if (objdump_mnemonic == ".short") return nullptr;
    if ((op & 0xF000) == 0xF000)
        return "line 1111: objdump decodes coprocessor instructions the 68000 traps";
    if (op == 0x4AFD) return "objdump's switch-table pseudo-instruction";
    if ((op & 0xF1F8) == 0x5108) return "SUBQ.B to an address register: no byte operation on An";
    return nullptr;
}

}   // namespace

// The lengths, mnemonics and operands of all 65,536 opcode words, each with fixed extension
// words, agree with objdump's wherever objdump decodes a 68000 instruction.
TEST(M68kDisassembler, AgreesWithObjdumpOnEveryOpcodeWord) {
    for (uint16_t fill : {uint16_t(0x7834), uint16_t(0xC0C1)}) {
        std::vector<uint8_t> blob = opcode_blob(fill);
        std::vector<objdump_line> reference = objdump_slots(blob);
        ASSERT_EQ(reference.size(), opcode_count)
            << "m68k-linux-gnu-objdump did not run (package binutils-m68k-linux-gnu)";
        CodePages pages(blob);
        unsigned compared = 0, agreed = 0, operands_agreed = 0, failures = 0;
        std::map<std::string, unsigned> excluded;
        for (unsigned op = 0; op < opcode_count; op++) {
            const objdump_line& ref = reference[op];
            ASSERT_NE(ref.length, 0u) << "objdump out of step at opcode " << std::hex << op;
            if (const char* why = objdump_not_68000(uint16_t(op), ref.mnemonic)) {
                excluded[why]++;
                continue;
            }
            compared++;
            disassembly d = disassemble(op * slot_bytes);
            std::string expected = translate_objdump(ref.mnemonic);
            std::string mnemonic = mnemonic_of(d.text);
            std::string ours = canonical_operands(operands_of(d.text), mnemonic);
            std::string theirs = canonical_operands(motorola_operands(ref.operands), mnemonic);
            bool same = d.length == ref.length && mnemonic == expected;
            agreed += same;
            operands_agreed += same && ours == theirs;
            if ((!same || ours != theirs) && failures++ < 40) {
                ADD_FAILURE() << std::hex << "opcode $" << op << " fill $" << fill << ": \""
                              << d.text << "\" length " << std::dec << d.length << ", objdump \""
                              << ref.mnemonic << " " << ref.operands << "\" length " << ref.length
                              << " (" << ours << " vs " << theirs << ")";
            }
        }
        printf("fill $%04x: %u of %u opcode words compared, %u agree on length and mnemonic, "
               "%u on operands too\n",
               fill, compared, opcode_count, agreed, operands_agreed);
        for (auto& [why, n] : excluded) printf("  excluded %u: %s\n", n, why.c_str());
        EXPECT_EQ(agreed, compared);
        EXPECT_EQ(operands_agreed, compared);
    }
}
