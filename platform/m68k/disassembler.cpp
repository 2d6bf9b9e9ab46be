// The 68000 disassembler: one line of Motorola syntax per instruction, printed from what the
// decoder says about the opcode word (operation, size, operands, extension-word layout).
//
//   move.l  $10(a0),d1          mnemonic, size suffix, operands
//   move.w  $12(a0,d7.l),-(sp)  a7 is printed as sp
//   bne.s   $000456             branch, DBcc and PC-relative operands print their target
//   movem.l d0-d7/a0-a6,-(sp)
//   dc.w    $a000               a word that is no 68000 instruction (length 2)
//
// Code is read through m68k_read_disassembler_16/32 only.
#include <cstdarg>
#include <cstdio>

#include "platform/m68k/decoder.h"
#include "platform/m68k/m68k.h"

namespace {

constexpr uint32_t address_mask = 0xFFFFFF;   // the 68000's 24 address lines
constexpr size_t text_size = 128;             // the callers' buffer
constexpr int mnemonic_width = 8;

// A bounded text writer over the caller's buffer.
struct line {
    char* text;
    size_t used = 0;
    void put(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        if (used >= text_size - 1) return;
        va_list args;
        va_start(args, format);
        int n = vsnprintf(text + used, text_size - used, format, args);
        va_end(args);
        if (n > 0) used = used + size_t(n) < text_size ? used + size_t(n) : text_size - 1;
    }
};

// The instruction being printed: its address, decoding and extension-word reader.
struct insn {
    uint32_t address;
    m68k_decoded d;
    uint16_t word(unsigned index) const {
        return uint16_t(m68k_read_disassembler_16(address + 2 * index));
    }
    uint32_t longword(unsigned index) const {
        return m68k_read_disassembler_32(address + 2 * index);
    }
};

// Operations printed without a size suffix: their size is implied by the operation.
bool unsized(m68k_op op) {
    switch (op) {
    case m68k_op::moveq:
    case m68k_op::lea:
    case m68k_op::pea:
    case m68k_op::exg:
    case m68k_op::swap:
    case m68k_op::unlk:
    case m68k_op::abcd:
    case m68k_op::sbcd:
    case m68k_op::nbcd:
    case m68k_op::tas:
    case m68k_op::scc:
    case m68k_op::dbcc:
    case m68k_op::btst:
    case m68k_op::bchg:
    case m68k_op::bclr:
    case m68k_op::bset:
    case m68k_op::jmp:
    case m68k_op::jsr:
    case m68k_op::trap:
    case m68k_op::stop: return true;
    default: return false;
    }
}

bool is_bit_op(m68k_op op) {
    return op == m68k_op::btst || op == m68k_op::bchg || op == m68k_op::bclr || op == m68k_op::bset;
}

void put_mnemonic(line& out, const m68k_decoded& d) {
    char name[16];
    switch (d.op) {
    case m68k_op::bcc:
    case m68k_op::dbcc:
    case m68k_op::scc:
        snprintf(name, sizeof name, "%s%s", m68k_op_name(d.op), m68k_condition_name(d.cond));
        break;
    default: snprintf(name, sizeof name, "%s", m68k_op_name(d.op)); break;
    }
    const char* suffix = "";
    bool is_branch = d.op == m68k_op::bra || d.op == m68k_op::bsr || d.op == m68k_op::bcc;
    if (is_branch) suffix = d.size == 1 ? ".s" : ".w";
    else if (!unsized(d.op) && d.size == 1) suffix = ".b";
    else if (!unsized(d.op) && d.size == 2) suffix = ".w";
    else if (!unsized(d.op) && d.size == 4) suffix = ".l";
    char mnemonic[24];
    snprintf(mnemonic, sizeof mnemonic, "%s%s", name, suffix);
    out.put("%-*s", mnemonic_width, mnemonic);
}

void put_signed_hex(line& out, int32_t value) {
    if (value < 0) out.put("-$%x", unsigned(-int64_t(value)));
    else out.put("$%x", unsigned(value));
}

void put_areg(line& out, unsigned reg) {
    if (reg == 7) out.put("sp");
    else out.put("a%u", reg);
}

// Index register of a brief extension word; the 68000 ignores bits 10-8 (no scale).
void put_index(line& out, uint16_t ext) {
    unsigned reg = (ext >> 12) & 7;
    if (ext & m68k_index_is_areg) put_areg(out, reg);
    else out.put("d%u", reg);
    out.put((ext & m68k_index_is_long) ? ".l" : ".w");
}

// MOVEM register mask as ranges: d0-d3/a0/a6-sp. Bit 0 is d0 except for -(An), where the
// mask runs the other way (bit 0 is a7).
void put_reglist(line& out, uint16_t mask, bool reversed) {
    if (reversed) {
        uint16_t r = 0;
        for (int i = 0; i < 16; i++)
            if (mask & (1u << i)) r = uint16_t(r | 1u << (15 - i));
        mask = r;
    }
    bool first = true;
    for (int group = 0; group < 2; group++) {
        int i = 0;
        while (i < 8) {
            if (!(mask & (1u << (group * 8 + i)))) {
                i++;
                continue;
            }
            int end = i;
            while (end + 1 < 8 && (mask & (1u << (group * 8 + end + 1)))) end++;
            if (!first) out.put("/");
            first = false;
            if (group) put_areg(out, unsigned(i));
            else out.put("d%d", i);
            if (end > i) {
                out.put("-");
                if (group) put_areg(out, unsigned(end));
                else out.put("d%d", end);
            }
            i = end + 1;
        }
    }
    if (first) out.put("0");   // an empty list: nothing moves
}

void put_immediate(line& out, const insn& in, const m68k_operand& o) {
    switch (in.d.size) {
    case 1: out.put("#$%x", in.word(o.ext_at) & 0xFFu); break;
    case 4: out.put("#$%x", in.longword(o.ext_at)); break;
    default: out.put("#$%x", in.word(o.ext_at)); break;
    }
}

void put_operand(line& out, const insn& in, const m68k_operand& o) {
    using M = m68k_mode;
    const uint32_t ext_address = in.address + 2 * o.ext_at;
    switch (o.mode) {
    case M::none: break;
    case M::dreg: out.put("d%u", o.reg); break;
    case M::areg: put_areg(out, o.reg); break;
    case M::ind:
        out.put("(");
        put_areg(out, o.reg);
        out.put(")");
        break;
    case M::postinc:
        out.put("(");
        put_areg(out, o.reg);
        out.put(")+");
        break;
    case M::predec:
        out.put("-(");
        put_areg(out, o.reg);
        out.put(")");
        break;
    case M::disp:
        put_signed_hex(out, int16_t(in.word(o.ext_at)));
        out.put("(");
        put_areg(out, o.reg);
        out.put(")");
        break;
    case M::index: {
        uint16_t ext = in.word(o.ext_at);
        put_signed_hex(out, int8_t(ext & 0xFF));
        out.put("(");
        put_areg(out, o.reg);
        out.put(",");
        put_index(out, ext);
        out.put(")");
        break;
    }
    case M::abs_w: out.put("$%x.w", uint32_t(int32_t(int16_t(in.word(o.ext_at))))); break;
    case M::abs_l: out.put("$%x.l", in.longword(o.ext_at)); break;
    case M::pc_disp:
        out.put("$%06x(pc)",
                (ext_address + uint32_t(int32_t(int16_t(in.word(o.ext_at))))) & address_mask);
        break;
    case M::pc_index: {
        uint16_t ext = in.word(o.ext_at);
        out.put("$%06x(pc,", (ext_address + uint32_t(int32_t(int8_t(ext & 0xFF)))) & address_mask);
        put_index(out, ext);
        out.put(")");
        break;
    }
    case M::imm:
        // LINK's displacement is signed; the bit number of a static bit operation is the low
        // byte of its word, printed in decimal, whatever the operation's size.
        if (in.d.op == m68k_op::link) {
            out.put("#");
            put_signed_hex(out, int16_t(in.word(o.ext_at)));
        } else if (is_bit_op(in.d.op) && &o == &in.d.src) {
            out.put("#%u", in.word(o.ext_at) & 0xFFu);
        } else {
            put_immediate(out, in, o);
        }
        break;
    case M::quick: out.put("#%d", in.d.quick); break;
    case M::ccr: out.put("ccr"); break;
    case M::sr: out.put("sr"); break;
    case M::usp: out.put("usp"); break;
    case M::reglist: {
        const m68k_operand& memory = in.d.to_memory ? in.d.dst : in.d.src;
        put_reglist(out, in.word(o.ext_at), memory.mode == M::predec);
        break;
    }
    case M::branch: {
        // The displacement counts from the word after the opcode.
        const uint32_t base = in.address + 2;
        int32_t disp = o.ext_words ? int16_t(in.word(o.ext_at)) : in.d.quick;
        out.put("$%06x", (base + uint32_t(disp)) & address_mask);
        break;
    }
    }
}

}   // namespace

uint32_t m68k_disassemble(char* text, uint32_t address, uint32_t cpu_type) {
    // Types 1-9 name the interpreter's processor models; every one is disassembled with the
    // 68000's instruction set, the only one this machine has.
    if (cpu_type < 1 || cpu_type > 9) return 0;
    insn in{address, m68k_decode(uint16_t(m68k_read_disassembler_16(address)))};
    line out{text};
    text[0] = '\0';
    switch (in.d.op) {
    case m68k_op::illegal:
    case m68k_op::line_a:
    case m68k_op::line_f:
        out.put("%-*s$%04x", mnemonic_width, "dc.w", in.d.opcode);
        return m68k_instruction_length(in.d);
    default: break;
    }
    put_mnemonic(out, in.d);
    bool has_src = in.d.src.mode != m68k_mode::none;
    bool has_dst = in.d.dst.mode != m68k_mode::none;
    if (has_src) put_operand(out, in, in.d.src);
    if (has_src && has_dst) out.put(",");
    if (has_dst) put_operand(out, in, in.d.dst);
    // Trim the padding of an operand-less mnemonic.
    while (out.used > 0 && text[out.used - 1] == ' ') text[--out.used] = '\0';
    return m68k_instruction_length(in.d);
}
