/*
 * Turns one decoded guest instruction into C++ text made of the TR_ access macros and the tr_
 * helpers. emit_insn picks an emitter by operation, and the emitter appends statements in the
 * order they will run, normally the tick, the source read, the destination address, the operation
 * and the write. The emit_state passed in collects what the surrounding routine must provide:
 * return point numbers, a cold block, a leave point. It also carries the operands of a compare to
 * the next instruction, so that a branch can test them directly. insn_cost supplies the cycle
 * numbers and can be called by itself.
 */
#include "translator/emit.h"

#include "platform/m68k/timing.h"

#include <cstdarg>
#include <cstdio>

namespace {

using M = m68k_mode;
using op = m68k_op;

std::string fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char* f, ...) {
    va_list ap, again;
    va_start(ap, f);
    // The measuring pass consumes ap, so the printing pass needs its own copy of the arguments.
    va_copy(again, ap);
    int n = vsnprintf(nullptr, 0, f, ap);
    va_end(ap);
    // A formatting error (negative n) gives an empty string. The second pass may write size + 1
    // bytes because the terminator lands on the string's own null.
    std::string out(size_t(n > 0 ? n : 0), '\0');
    vsnprintf(out.data(), out.size() + 1, f, again);
    va_end(again);
    return out;
}

uint32_t sx8(uint32_t v) { return uint32_t(int32_t(int8_t(v))); }
uint32_t sx16(uint32_t v) { return uint32_t(int32_t(int16_t(v))); }
// The u suffix keeps the emitted arithmetic unsigned, so that address sums wrap modulo 2^32.
std::string hex(uint32_t v) { return fmt("0x%Xu", v); }
uint32_t mask_of(int s) { return s == 1 ? 0xFFu : s == 2 ? 0xFFFFu : 0xFFFFFFFFu; }

constexpr int vector_illegal = 4;
constexpr int vector_zero_divide = 5;
constexpr int vector_chk = 6;
constexpr int vector_trapv = 7;
constexpr int vector_line_a = 10;
constexpr int vector_line_f = 11;
// TRAP #n adds n to this base, so TRAP #3 raises vector 35.
constexpr int vector_trap_base = 32;

bool is_memory(M m) {
    // The PC-relative modes count as memory here: they too need an address statement and an
    // access.
    return m != M::dreg && m != M::areg && m != M::imm && m != M::none && m != M::quick;
}

int ea_time(M m, int s) { return m68k_ea_time(m, s); }
int address_time(M m) { return m68k_address_time(m); }
int jump_time(M m) { return m68k_jump_time(m); }
int movem_base(M m) { return m68k_movem_base(m); }

// Line-1111 words that the interpreter keeps for later processors' instructions and charges
// nothing before the exception.
bool line_f_free(uint16_t w) {
    // Both the emitted tick and insn_cost ask this, so they agree: $F200 matches a pattern and
    // costs 0, $FFFF matches none and costs 4.
    return (w & 0xF180) == 0xF080 || (w & 0xF1C0) == 0xF000 || (w & 0xF1C0) == 0xF040 ||
           (w & 0xFE00) == 0xF000 || (w & 0xFF00) == 0xF200 || (w & 0xFF00) == 0xF300 ||
           (w & 0xF1F8) == 0xF048 || (w & 0xF1F8) == 0xF078 || (w & 0xFFF8) == 0xF620 ||
           w == 0xF518;
}

// The guest registers live in the routine's locals D0-D7 and A0-A7, the instruction's working
// values in the routine's temporaries (units.cpp declares both).
std::string dreg(unsigned n) { return fmt("D%u", n & 7); }
std::string areg(unsigned n) { return fmt("A%u", n & 7); }

// Points at the caller's state while emit_insn runs and is null otherwise. The helpers below that
// number accesses or read the place use it unchecked, so they may run only inside emit_insn, and
// two instructions cannot be emitted at the same time.
emit_state* st = nullptr;

// Byte accesses through A7 step by 2 so that the stack stays even.
unsigned step_of(int s, unsigned reg) { return s == 1 && (reg & 7) == 7 ? 2 : unsigned(s); }

// ---- Accesses and leave points -------------------------------------------------------------
// Each access is inline through its page; its missing-page path is a return point of the
// routine's cold block. The counters beyond this instruction go with it (emit_state).

std::string counters_after() {
    // With nothing counted ahead the macro gets no trailing arguments, and its __VA_OPT__ parts
    // vanish. With 12 cycles and 2 instructions ahead the text is ", 12, 2".
    if (!st->place.after_cycles && !st->place.after_insns) return "";
    return fmt(", %d, %d", st->place.after_cycles, st->place.after_insns);
}

// v = the S-byte value at ea.
std::string rd(int s, const std::string& v, const std::string& ea) {
    // The number taken from st->returns names the label R_k inside the macro. The returned text
    // may therefore be placed in the routine once only: a second copy would define the same label
    // twice.
    st->uses_cold = true;
    return fmt("TR_RD%d(%s, %s, %d%s) ", 8 * s, v.c_str(), ea.c_str(), st->returns++,
               counters_after().c_str());
}
// The S-byte value `val` to ea.
std::string wr(int s, const std::string& ea, const std::string& val) {
    st->uses_cold = true;
    return fmt("TR_WR%d(%s, %s, %d%s) ", 8 * s, ea.c_str(), val.c_str(), st->returns++,
               counters_after().c_str());
}
// A long stored through -(An): the low word first where it is not one access.
std::string wr32_desc(const std::string& ea, const std::string& val) {
    st->uses_cold = true;
    return fmt("TR_WR32D(%s, %s, %d%s) ", ea.c_str(), val.c_str(), st->returns++,
               counters_after().c_str());
}
std::string raise(int vector, uint32_t pc) {
    // An exception takes no return number, because the cold block's call reports that the routine
    // returns afterwards.
    st->uses_cold = true;
    return fmt("TR_RAISE(%d, %s%s) ", vector, hex(pc).c_str(), counters_after().c_str());
}
std::string leave(uint32_t pc) { return emit_leave(pc, *st); }
std::string leave_to(const char* var) {
    st->uses_leave = true;
    return fmt("TR_LEAVE(%s) ", var);
}
// A status-register write: cpu_set_sr, then pc = the next instruction (RTE: the other way round).
std::string set_sr(const std::string& value, const std::string& next, bool rte = false) {
    // TR_SET_SR has no way to take later instructions' counts back out, so this must not be
    // emitted with a counter run still ahead of it.
    st->uses_cold = true;
    return fmt("TR_SET_SR(%s, %s, %s) ", value.c_str(), next.c_str(),
               rte ? "tr_cold_rte" : "tr_cold_set_sr");
}

// The index of (d8,An,Xn) and (d8,PC,Xn) from the brief extension word.
std::string index_term(uint32_t ext) {
    // The top four bits number D0-D7 as 0-7 and A0-A7 as 8-15, so a nibble of 9 is A1. A word
    // index is sign-extended before it is added.
    unsigned r = (ext >> 12) & 15;
    std::string x = r < 8 ? dreg(r) : areg(r - 8);
    return (ext & m68k_index_is_long) ? x : "tr_sx16(" + x + ")";
}

// " + d" or " - d" for a signed displacement (nothing for 0), as unsigned 32-bit arithmetic.
std::string offset(uint32_t d) {
    if (d == 0) return "";
    // $FFFFFFFC becomes " - 0x4u": negating in unsigned arithmetic is defined even for $80000000.
    return int32_t(d) < 0 ? " - " + hex(0u - d) : " + " + hex(d);
}

// Statements that put the address of memory operand `o` in `var`, storing the register
// update of (An)+ and -(An) at once.
std::string ea_address(const guest_insn& i, const m68k_operand& o, int s, const char* var) {
    unsigned n = o.reg & 7;
    // A PC-relative address counts from its own extension word, not from the opcode. With the
    // instruction at $1000, ext_at 1 and a displacement of $10, the base is $1002 and the address
    // $1012.
    uint32_t at = i.pc + 2u * o.ext_at;
    uint32_t e0 = i.ext(o.ext_at), e1 = i.ext(o.ext_at + 1u);
    std::string a = areg(n);
    switch (o.mode) {
    case M::ind: return fmt("%s = %s; ", var, a.c_str());
    case M::postinc:
        // The register moves before the access is emitted, so a cold block entered by that access
        // stores the updated register into cpu.
        return fmt("%s = %s; %s = %s + %u; ", var, a.c_str(), a.c_str(), var, step_of(s, n));
    case M::predec:
        return fmt("%s = %s - %u; %s = %s; ", var, a.c_str(), step_of(s, n), a.c_str(), var);
    case M::disp: return fmt("%s = %s%s; ", var, a.c_str(), offset(sx16(e0)).c_str());
    case M::index:
        return fmt("%s = %s%s + %s; ", var, a.c_str(), offset(sx8(e0)).c_str(),
                   index_term(e0).c_str());
    // The sign extension puts $8000 at $FFFF8000, which the access macros cut to $FF8000 in the
    // guest's 24-bit space.
    case M::abs_w: return fmt("%s = %s; ", var, hex(sx16(e0)).c_str());
    case M::abs_l: return fmt("%s = %s; ", var, hex(e0 << 16 | e1).c_str());
    case M::pc_disp: return fmt("%s = %s; ", var, hex(at + sx16(e0)).c_str());
    case M::pc_index:
        return fmt("%s = %s + %s; ", var, hex(at + sx8(e0)).c_str(), index_term(e0).c_str());
    default: return fmt("%s = 0; ", var);
    }
}

uint32_t immediate(const guest_insn& i, const m68k_operand& o, int s) {
    uint32_t e0 = i.ext(o.ext_at), e1 = i.ext(o.ext_at + 1u);
    // A long takes two extension words, high word first. A byte is the low half of its one word.
    return s == 4 ? (e0 << 16 | e1) : (e0 & mask_of(s));
}

std::string reg_value(const std::string& reg, int s) {
    return s == 4 ? reg : fmt("(%s & %s)", reg.c_str(), hex(mask_of(s)).c_str());
}

// A source operand's value, cut to its size; statements it needs go to `pre`.
std::string source(const guest_insn& i, const m68k_operand& o, int s, std::string& pre,
                   const char* avar = "sa", const char* vvar = "s") {
    // The result is an expression, not always a local: a register operand is read wherever the
    // caller pastes the text. A caller must copy it first if the register may change in between,
    // as emit_move does. Memory operands are read by the statements added to `pre`, and the result
    // is then just the name in vvar.
    switch (o.mode) {
    case M::dreg: return reg_value(dreg(o.reg), s);
    case M::areg: return reg_value(areg(o.reg), s);
    case M::imm: return hex(immediate(i, o, s));
    default:
        pre += ea_address(i, o, s, avar);
        pre += rd(s, vvar, avar);
        return vvar;
    }
}

// A destination that is read and written (or only written), its address taken once.
struct location {
    const guest_insn& i;
    const m68k_operand& o;
    int s;
    // Has to be emitted exactly once, ahead of load and write, which both use the address left in
    // `a`. A second copy would step (An)+ or -(An) again.
    std::string address() const { return is_memory(o.mode) ? ea_address(i, o, s, "a") : ""; }
    // var = the destination's present value.
    std::string load(const char* var) const {
        // A data register is cut to the operation's size, since the flag helpers and masks expect
        // cut operands.
        if (o.mode == M::dreg) return fmt("%s = %s; ", var, reg_value(dreg(o.reg), s).c_str());
        if (o.mode == M::areg) return fmt("%s = %s; ", var, areg(o.reg).c_str());
        return rd(s, var, "a");
    }
    // Byte and word results replace just the low part of a data register, while an address
    // register is written whole. The caller must extend the value itself for an address register.
    std::string write(const std::string& v) const {
        if (o.mode == M::dreg) {
            if (s == 1) return fmt("tr_set8(%s, %s); ", dreg(o.reg).c_str(), v.c_str());
            if (s == 2) return fmt("tr_set16(%s, %s); ", dreg(o.reg).c_str(), v.c_str());
            return fmt("%s = %s; ", dreg(o.reg).c_str(), v.c_str());
        }
        if (o.mode == M::areg) return fmt("%s = %s; ", areg(o.reg).c_str(), v.c_str());
        return wr(s, "a", v);
    }
};

// Step 1 of an instruction: its own cycles and count, or, in a counter run, the whole run's
// at its first instruction and nothing at the others.
std::string tick(int cycles) {
    // Take a run of three instructions costing 4, 8 and 4: the head emits TR_TICKN(16, 3) and the
    // others nothing. While the head runs, the counters are 12 cycles and 2 instructions ahead,
    // which is what counters_after takes off around a cold access.
    if (st->place.run_member)
        return st->place.run_head
                   ? fmt("TR_TICKN(%d, %d); ", st->place.run_cycles, st->place.run_insns)
                   : "";
    return fmt("TR_TICK(%d); ", cycles);
}

const char* alu_name(op o) {
    // The text serves two purposes in alu: names beginning with a letter choose a flag helper, and
    // the rest are pasted as C++ operators. An operation not listed gives an empty operator, so it
    // must not reach alu.
    switch (o) {
    case op::add:
    case op::addi:
    case op::addq: return "add";
    case op::sub:
    case op::subi:
    case op::subq: return "sub";
    case op::and_:
    case op::andi: return "&";
    case op::or_:
    case op::ori: return "|";
    case op::eor:
    case op::eori: return "^";
    default: return "";
    }
}

// r = d op sv with the flags of the operation, as a statement.
std::string alu(op o, int s) {
    const char* n = alu_name(o);
    if (n[0] == 'a') return fmt("r = tr_add<%d>(f, sv, d); ", s);
    if (n[0] == 's') return fmt("r = tr_sub<%d>(f, sv, d); ", s);
    // The logic operations leave X alone, because tr_logic does not touch it, while tr_add and
    // tr_sub set it.
    return fmt("r = (d %s sv) & %s; tr_logic<%d>(f, r); ", n, hex(mask_of(s)).c_str(), s);
}

int shift_kind(op o) {
    // The numbers index the names in shift_kind_name, whose order matches the enum tr_shift_kind.
    switch (o) {
    case op::asl:
    case op::asr: return 0;
    case op::lsl:
    case op::lsr: return 1;
    case op::roxl:
    case op::roxr: return 2;
    default: return 3;
    }
}
bool shift_left(op o) { return o == op::asl || o == op::lsl || o == op::roxl || o == op::rol; }
const char* shift_kind_name(int k) {
    static const char* names[4] = {"tr_as", "tr_ls", "tr_rox", "tr_ro"};
    return names[k];
}
// The forms that have a helper of their own; routines call it for a count in a register and
// carry the same computation inline for an immediate count.
const char* shift_helper(op o, int s) {
    if (s == 2) {
        if (o == op::lsl) return "op_lsl_w";
        if (o == op::lsr) return "op_lsr_w";
        if (o == op::ror) return "op_ror_w";
        if (o == op::roxl) return "op_roxl_w";
        if (o == op::roxr) return "op_roxr_w";
    }
    if (s == 1) {
        if (o == op::roxl) return "op_roxl_b";
        if (o == op::roxr) return "op_roxr_b";
        if (o == op::asl) return "op_asl_b";
    }
    if (s == 4 && o == op::asr) return "op_asr_l";
    // Null sends shift_call to the inline tr_shift template.
    return nullptr;
}
// A statement that sets r; the named helpers work on the flags in cpu.
std::string shift_call(op o, int s, const std::string& v, const std::string& n,
                       bool register_count) {
    // The flags go into cpu before the call as well as coming back after it, because a rotate
    // through X needs the current X as input and the routine holds that in its local record.
    const char* h = register_count ? shift_helper(o, s) : nullptr;
    if (h)
        return fmt("tr_store_flags(f); r = %s(%s, %s); f = tr_load_flags(); ", h, v.c_str(),
                   n.c_str());
    return fmt("r = tr_shift<%s, %s, %d>(f, %s, %s); ", shift_kind_name(shift_kind(o)),
               shift_left(o) ? "true" : "false", s, v.c_str(), n.c_str());
}

// Counts the registers in a MOVEM list, for the cost per register.
int bit_count(uint32_t mask) { return __builtin_popcount(mask & 0xFFFF); }

// ---- The instruction classes ---------------------------------------------------------------

std::string emit_move(const guest_insn& i) {
    const m68k_decoded& d = i.d;
    int s = d.size;
    std::string c = tick(insn_cost(i));
    std::string v = source(i, d.src, s, c);
    // A register or immediate is copied to `v` before the destination address is formed. MOVE.L
    // A0,(A0)+ thus stores the A0 from before the increment.
    c += v == "s" ? fmt("tr_logic<%d>(f, s); ", s)
                  : fmt("v = %s; tr_logic<%d>(f, v); ", v.c_str(), s);
    if (v != "s") v = "v";
    location dst{i, d.dst, s};
    c += dst.address();
    if (s == 4 && d.dst.mode == M::predec) c += wr32_desc("a", v);
    else c += dst.write(v);
    return c;
}

// Addresses are stepped in the local `a`, one element for each mask bit set. The list is known
// when the text is made, so the emitted code has neither a loop nor a mask test.
std::string emit_movem(const guest_insn& i) {
    const m68k_decoded& d = i.d;
    int s = d.size;
    const m68k_operand& mem = d.to_memory ? d.dst : d.src;
    uint32_t mask = i.ext(1);
    std::string c = tick(insn_cost(i));
    auto reg = [](unsigned k) { return k < 8 ? dreg(k) : areg(k - 8); };
    if (d.to_memory && mem.mode == M::predec) {
        // The mask runs A7..D0 from bit 0; every long goes out low word first and An is
        // written once, after the stores.
        c += fmt("a = %s; ", areg(mem.reg).c_str());
        // With mask $8001 and longs through -(A0), bit 0 stores A7 at A0 - 4 and bit 15 stores D0
        // at A0 - 8, and A0 ends at A0 - 8. If A0 is itself in the list, its starting value is
        // what goes out.
        for (unsigned b = 0; b < 16; b++) {
            if (!(mask >> b & 1)) continue;
            c += fmt("a -= %d; ", s);
            c += s == 4 ? wr32_desc("a", reg(15 - b)) : wr(2, "a", reg(15 - b));
        }
        c += fmt("%s = a; ", areg(mem.reg).c_str());
    } else if (d.to_memory) {
        c += ea_address(i, mem, s, "a");
        // Here bit 0 is D0 and bit 15 is A7, stored at rising addresses.
        for (unsigned b = 0; b < 16; b++)
            if (mask >> b & 1) c += wr(s, "a", reg(b)) + fmt("a += %d; ", s);
    } else {
        // ea_address would step An by a single element, so (An)+ copies the register by hand and
        // writes the end address later.
        if (mem.mode == M::postinc) c += fmt("a = %s; ", areg(mem.reg).c_str());
        else c += ea_address(i, mem, s, "a");
        for (unsigned b = 0; b < 16; b++) {
            if (!(mask >> b & 1)) continue;
            c += rd(s, "t", "a");
            // A word load fills the whole register, data registers included: $8000 arrives as
            // $FFFF8000.
            c += fmt("%s = %s; a += %d; ", reg(b).c_str(), s == 2 ? "tr_sx16(t)" : "t", s);
        }
        // Comes after the loads, so when An is in its own list the end address replaces the value
        // loaded into it.
        if (mem.mode == M::postinc) c += fmt("%s = a; ", areg(mem.reg).c_str());
    }
    return c;
}

// Since source and location hand back text, the order in which pieces are joined to `c` is the
// order of the guest's accesses. Keep the tick in front, so that each access sees the instruction
// already counted.
std::string emit_data(const guest_insn& i) {
    const m68k_decoded& d = i.d;
    int s = d.size;
    std::string c = tick(insn_cost(i));
    switch (d.op) {
    case op::movea: {
        std::string v = source(i, d.src, s, c);
        // A word source is extended to the full register, and no flags change.
        c += fmt("%s = %s; ", areg(d.dst.reg).c_str(),
                 s == 2 ? ("tr_sx16(" + v + ")").c_str() : v.c_str());
        return c;
    }
    // The 8-bit constant is extended when the text is made: $FF is emitted as 0xFFFFFFFFu.
    case op::moveq:
        c += fmt("%s = %s; tr_logic<4>(f, %s); ", dreg(d.dst.reg).c_str(),
                 hex(sx8(uint32_t(d.quick))).c_str(), dreg(d.dst.reg).c_str());
        return c;
    case op::lea:
        c += ea_address(i, d.src, 4, "a");
        c += fmt("%s = a; ", areg(d.dst.reg).c_str());
        return c;
    case op::pea:
        // The address is taken before A7 moves, so PEA (A7) pushes the old stack pointer.
        c += ea_address(i, d.src, 4, "a");
        return c + "sp = A7 - 4; A7 = sp; " + wr(4, "sp", "a");
    case op::exg: {
        auto reg = [](const m68k_operand& o) {
            return o.mode == M::dreg ? dreg(o.reg) : areg(o.reg);
        };
        c += fmt("t = %s; %s = %s; %s = t; ", reg(d.src).c_str(), reg(d.src).c_str(),
                 reg(d.dst).c_str(), reg(d.dst).c_str());
        return c;
    }
    case op::swap: {
        std::string x = dreg(d.dst.reg);
        return c + fmt("%s = %s << 16 | %s >> 16; tr_logic<4>(f, %s); ", x.c_str(), x.c_str(),
                       x.c_str(), x.c_str());
    }
    case op::ext: {
        std::string x = dreg(d.dst.reg);
        if (s == 2)
            return c + fmt("tr_set16(%s, tr_sx8(%s)); tr_logic<2>(f, %s); ", x.c_str(), x.c_str(),
                           x.c_str());
        return c + fmt("%s = tr_sx16(%s); tr_logic<4>(f, %s); ", x.c_str(), x.c_str(), x.c_str());
    }
    case op::link: {
        std::string an = areg(d.src.reg);
        c += fmt("old = %s; sp = A7 - 4; A7 = sp; ", an.c_str()) + wr(4, "sp", "old");
        // The displacement is extended and added unsigned: $FFF8 becomes $FFFFFFF8, and the
        // wrapped sum lowers A7 by 8.
        return c + fmt("%s = sp; A7 += %s; ", an.c_str(), hex(sx16(i.ext(1))).c_str());
    }
    case op::unlk: {
        std::string an = areg(d.src.reg);
        c += fmt("sp = %s; ", an.c_str()) + rd(4, "v", "sp");
        // An is written last, so UNLK A7 ends with the value read from the stack and not with sp +
        // 4.
        return c + fmt("A7 = sp + 4; %s = v; ", an.c_str());
    }
    case op::clr: {
        location dst{i, d.dst, s};
        // The destination is not read first, and size 1 serves for the flags because zero gives
        // the same N and Z at any size.
        return c + dst.address() + dst.write("0") + "tr_logic<1>(f, 0); ";
    }
    case op::neg:
    case op::negx:
    case op::not_: {
        location dst{i, d.dst, s};
        c += dst.address() + dst.load("d");
        if (d.op == op::neg) c += fmt("r = tr_neg<%d>(f, d); ", s);
        else if (d.op == op::negx) c += fmt("r = tr_negx<%d>(f, d); ", s);
        else c += fmt("r = ~d & %s; tr_logic<%d>(f, r); ", hex(mask_of(s)).c_str(), s);
        return c + dst.write("r");
    }
    case op::tst: {
        std::string v = source(i, d.dst, s, c);
        return c + fmt("tr_logic<%d>(f, %s); ", s, v.c_str());
    }
    case op::tas: {
        location dst{i, d.dst, 1};
        // N and Z describe the byte as it was before bit 7 is set.
        c += dst.address() + dst.load("d") + "tr_logic<1>(f, d); ";
        return c + dst.write("d | 0x80");
    }
    case op::nbcd: {
        location dst{i, d.dst, 1};
        c += dst.address() + dst.load("d") +
             "tr_store_flags(f); r = op_nbcd(d); f = tr_load_flags(); ";
        return c + dst.write("r");
    }
    case op::scc: {
        location dst{i, d.dst, 1};
        // Yields $FF or $00 and leaves the flags alone. The condition is tested on the flags, not
        // on a preceding compare's operands.
        c += dst.address() + fmt("r = tr_cond(f, %u) ? 0xFFu : 0u; ", d.cond);
        return c + dst.write("r");
    }
    case op::add:
    case op::sub:
    case op::and_:
    case op::or_:
    case op::eor:
    case op::addi:
    case op::subi:
    case op::andi:
    case op::ori:
    case op::eori: {
        std::string v = source(i, d.src, s, c);
        // The text made by alu refers to its operands by the fixed names sv and d.
        c += "sv = " + v + "; ";
        location dst{i, d.dst, s};
        c += dst.address() + dst.load("d") + alu(d.op, s);
        return c + dst.write("r");
    }
    case op::addq:
    case op::subq: {
        const char* sign = d.op == op::addq ? "+" : "-";
        // On an address register the whole 32 bits take part whatever the size, and no flags
        // change, so this form must not go through alu.
        if (d.dst.mode == M::areg)
            return c + fmt("%s %s= %d; ", areg(d.dst.reg).c_str(), sign, d.quick);
        c += fmt("sv = %d; ", d.quick);
        location dst{i, d.dst, s};
        c += dst.address() + dst.load("d") + alu(d.op, s);
        return c + dst.write("r");
    }
    case op::adda:
    case op::suba: {
        std::string v = source(i, d.src, s, c);
        // A word source is extended and then added to or subtracted from all 32 bits, without
        // flags.
        if (s == 2) v = "tr_sx16(" + v + ")";
        return c +
               fmt("%s %s= %s; ", areg(d.dst.reg).c_str(), d.op == op::adda ? "+" : "-", v.c_str());
    }
    case op::cmp:
    case op::cmpi:
    case op::cmpm: {
        std::string v = source(i, d.src, s, c);
        c += "sv = " + v + "; ";
        std::string w = source(i, d.dst, s, c, "a", "dv");
        // Records where the operands remain after the compare: sv, and either the local dv or the
        // register expression itself. condition can then compare them again, provided nothing has
        // changed them, which emit_insn ensures by keeping the record for the next instruction
        // only.
        st->compare_set = true, st->compare_size = s, st->compare_source = "sv",
        st->compare_destination = w;
        return c + fmt("tr_cmp<%d>(f, sv, %s); ", s, w.c_str());
    }
    case op::cmpa: {
        std::string v = source(i, d.src, s, c);
        if (s == 2) v = "tr_sx16(" + v + ")";
        // CMPA compares all 32 bits even with a word source, so the recorded size is 4 and the
        // recorded source is already extended.
        st->compare_set = true, st->compare_size = 4, st->compare_source = v,
        st->compare_destination = areg(d.dst.reg);
        return c + fmt("tr_cmp<4>(f, %s, %s); ", v.c_str(), areg(d.dst.reg).c_str());
    }
    case op::addx:
    case op::subx:
    case op::abcd:
    case op::sbcd: {
        std::string fn = d.op == op::addx   ? fmt("tr_addx<%d>(f, ", s)
                         : d.op == op::subx ? fmt("tr_subx<%d>(f, ", s)
                         : d.op == op::abcd ? std::string("op_abcd(")
                                            : std::string("op_sbcd(");
        // The source's decrement is in the register before the destination address is formed. With
        // -(A0),-(A0) the two reads therefore fetch neighbouring elements, the source at the
        // higher address.
        std::string v = source(i, d.src, s, c);
        c += "sv = " + v + "; ";
        location dst{i, d.dst, s};
        c += dst.address() + dst.load("d");
        bool helper = d.op == op::abcd || d.op == op::sbcd;
        // The decimal helpers work on the flags in cpu, so the local record is stored before the
        // call and loaded again after it.
        if (helper) c += "tr_store_flags(f); ";
        c += "r = " + fn + "sv, d); ";
        if (helper) c += "f = tr_load_flags(); ";
        return c + dst.write("r");
    }
    case op::mulu:
    case op::muls: {
        std::string v = source(i, d.src, 2, c);
        return c + fmt("%s(f, %s, %s); ", d.op == op::mulu ? "tr_mulu_w" : "tr_muls_w", v.c_str(),
                       dreg(d.dst.reg).c_str());
    }
    case op::divu:
    case op::divs: {
        std::string v = source(i, d.src, 2, c);
        // The divide helper returns false for a zero divisor alone; an overflow returns true and
        // runs on. The raise that follows is one braced block, so the `if` governs all of it.
        c += fmt("if (!%s(f, %s, %s)) ", d.op == op::divu ? "tr_divu_w" : "tr_divs_w", v.c_str(),
                 dreg(d.dst.reg).c_str());
        return c + raise(vector_zero_divide, i.next());
    }
    case op::chk: {
        std::string v = source(i, d.src, 2, c);
        std::string dn = dreg(d.dst.reg);
        // N is assigned on the trapping path alone. With Dn.W = 5 and a bound of 4 the trap is
        // taken with N clear; with Dn.W = -1 it is taken with N set.
        c += fmt("t = %s; f.z = uint16_t(%s); f.v = 0; f.c = 0; ", v.c_str(), dn.c_str());
        c += fmt("if (int16_t(%s) < 0 || int16_t(%s) > int16_t(t)) { f.n = int16_t(%s); ",
                 dn.c_str(), dn.c_str(), dn.c_str());
        return c + raise(vector_chk, i.next()) + "} ";
    }
    case op::movep: {
        if (d.to_memory) {
            c += ea_address(i, d.dst, s, "a");
            c += fmt("v = %s; ", dreg(d.src.reg).c_str());
            // The bytes go to every other address, highest first: $11223344 as a long puts $11 at
            // a, $22 at a + 2, $33 at a + 4 and $44 at a + 6.
            for (int k = 0; k < s; k++)
                c += wr(1, fmt("a + %d", 2 * k), fmt("v >> %d", 8 * (s - 1 - k)));
        } else {
            c += ea_address(i, d.src, s, "a");
            c += "v = 0; ";
            for (int k = 0; k < s; k++) c += rd(1, "t", fmt("a + %d", 2 * k)) + "v = v << 8 | t; ";
            location dst{i, d.dst, s};
            c += dst.write("v");
        }
        return c;
    }
    case op::btst:
    case op::bchg:
    case op::bclr:
    case op::bset: {
        // A data register is tested as a long with the bit number modulo 32, memory as a byte
        // modulo 8. Bit number 9 is thus bit 9 of a register but bit 1 of a memory byte.
        int os = d.dst.mode == M::dreg ? 4 : 1;
        std::string number = d.src.mode == M::dreg ? dreg(d.src.reg) : hex(i.ext(1));
        c += fmt("bit = %s & %d; ", number.c_str(), os == 4 ? 31 : 7);
        location dst{i, d.dst, os};
        if (d.op == op::btst && d.dst.mode == M::imm)
            c += "d = " + hex(immediate(i, d.dst, 1)) + "; ";
        else c += dst.address() + dst.load("d");
        // f.z holds a value whose zero means Z set, so the bit goes in uninverted. It is the bit
        // before the change, and the other flags are untouched.
        c += "f.z = (d >> bit) & 1; ";
        if (d.op == op::btst) return c;
        const char* e = d.op == op::bchg   ? "d ^ (1u << bit)"
                        : d.op == op::bclr ? "d & ~(1u << bit)"
                                           : "d | (1u << bit)";
        return c + dst.write(e);
    }
    case op::asl:
    case op::asr:
    case op::lsl:
    case op::lsr:
    case op::roxl:
    case op::roxr:
    case op::rol:
    case op::ror: {
        // Without a source operand this is the memory form: one word, shifted by one place.
        if (d.src.mode == M::none) {
            location dst{i, d.dst, 2};
            c += dst.address() + dst.load("d") + shift_call(d.op, 2, "d", "1", false);
            return c + dst.write("r");
        }
        std::string n;
        if (d.src.mode == M::dreg) {
            // A count in a register is known only at run time, so its 2 cycles per place are added
            // here on top of insn_cost's base. LSL.W with a count of 5 costs 6 + 10 = 16.
            c += fmt("n = %s & 63; cycles += 2 * n; ", dreg(d.src.reg).c_str());
            n = "n";
        } else {
            n = fmt("%d", d.quick);
        }
        location dst{i, d.dst, s};
        c += shift_call(d.op, s, reg_value(dreg(d.dst.reg), s), n, d.src.mode == M::dreg);
        return c + dst.write("r");
    }
    default: return c;
    }
}

// Condition cc: on the operands of the compare right before, where it decides by them alone;
// else on the flags.
std::string condition(unsigned cc) {
    cc &= 15;
    // Conditions 8 to 11 test V or N alone, which a comparison of the operands does not give: for
    // bytes, $80 - 1 is $7F with N clear although $80 is the smaller signed value. Conditions 0
    // and 1 are constants in tr_cond.
    bool by_operands = (cc >= 2 && cc <= 7) || cc >= 12;
    if (st->compare_size && by_operands)
        return fmt("tr_cmp_cond<%d, %u>(%s, %s)", st->compare_size, cc, st->compare_source.c_str(),
                   st->compare_destination.c_str());
    return fmt("tr_cond(f, %u)", cc);
}

// A transfer to `target` that the routine may hold: a native jump, with the budget check when
// it goes back; an odd target or one outside the routine leaves.
std::string transfer(const guest_insn& i, uint32_t target,
                     const std::function<bool(uint32_t)>& held) {
    if (!held(target)) return leave(target);
    std::string c;
    // A branch to itself counts as going back. Leaving with the target as pc lets execution resume
    // there once the budget is renewed, with the branch already charged.
    if (target <= i.pc) c += "if (cycles >= cpu.cycle_target) " + leave(target);
    return c + "goto " + emit_label(target) + "; ";
}

// The return address to the stack.
std::string push_return(const guest_insn& i) {
    // A7 is lowered before the store, so a cold block entered by the store writes the new stack
    // pointer into cpu.
    return "sp = A7 - 4; A7 = sp; " + wr(4, "sp", hex(i.next()));
}

// The ticks sit inside the branches where the cost depends on the path taken. Operations that end
// the routine finish with a leave, a raise or a status-register write, and text placed after those
// would not run.
std::string emit_control(const guest_insn& i, const std::function<bool(uint32_t)>& held) {
    const m68k_decoded& d = i.d;
    switch (d.op) {
    case op::bra: return tick(10) + transfer(i, i.target, held);
    case op::bcc:
        // The condition is tested before any tick. A taken branch costs 10 and jumps away, so the
        // second tick is reached only when it falls through, at 8 or 12.
        return "if (" + condition(d.cond) + ") { " + tick(10) + transfer(i, i.target, held) + "} " +
               tick(d.quick ? 8 : 12);
    case op::dbcc:
        // DBcc: the condition true falls through (14); else Dn.W - 1, looping (10) unless the
        // count expired (14).
        {
            std::string dn = dreg(d.src.reg);
            // Condition 1 is never true, so the test is dropped and a bare brace keeps the closing
            // braces balanced.
            std::string c = (d.cond & 15) == 1
                                ? "{ "
                                : "if (" + condition(d.cond) + ") { " + tick(14) + "} else { ";
            // The count is the low word only, and tr_set16 preserves the high word. Starting from
            // 2 the loop goes back at 2 and at 1, then at 0 stores $FFFF and falls through, so the
            // body runs three times.
            c += fmt("if (uint16_t(%s) == 0) { tr_set16(%s, 0xFFFF); ", dn.c_str(), dn.c_str()) +
                 tick(14);
            c += fmt("} else { tr_set16(%s, %s - 1); ", dn.c_str(), dn.c_str()) + tick(10);
            return c + transfer(i, i.target, held) + "} } ";
        }
    case op::bsr: return tick(18) + push_return(i) + leave(i.target);
    case op::jsr:
        // The target is fixed in `t` before the return address is pushed, because the operand may
        // be relative to A7, which the push lowers.
        return tick(insn_cost(i)) + ea_address(i, d.src, 4, "t") + push_return(i) + leave_to("t");
    case op::jmp: return tick(insn_cost(i)) + ea_address(i, d.src, 4, "t") + leave_to("t");
    case op::rts:
        return tick(16) + "sp = A7; " + rd(4, "v", "sp") + "A7 = sp + 4; " + leave_to("v");
    case op::rte:
        // A7 gets its final value before the status register is written: TR_SET_SR stores the
        // registers into cpu first, and the routine returns without touching them again.
        return tick(20) + "sp = A7; " + rd(2, "sr", "sp") + "A7 = sp + 2; " + rd(4, "v", "sp + 2") +
               "A7 = sp + 6; " + set_sr("sr", "v", true);
    case op::rtr:
        // The flags are set in the local record, which the leave point stores, so no call to
        // cpu_set_sr is needed.
        return tick(20) + "sp = A7; " + rd(2, "ccr", "sp") + "A7 = sp + 2; " +
               rd(4, "v", "sp + 2") + "A7 = sp + 6; tr_set_ccr(f, ccr); " + leave_to("v");
    // A trap pushes the address after itself, while the illegal and line-A/line-F cases below push
    // the address of the instruction that failed.
    case op::trap: return tick(4) + raise(vector_trap_base + (d.quick & 15), i.next());
    case op::trapv:
        // 4 when it does not trap; a trap costs the exception's 34 alone.
        return "if (f.v) { " + tick(0) + raise(vector_trapv, i.next()) + "} " + tick(4);
    case op::nop: return tick(4);
    case op::illegal:
    case op::illegal_insn: return tick(0) + raise(vector_illegal, i.pc);
    case op::line_a: return tick(4) + raise(vector_line_a, i.pc);
    case op::line_f: return tick(line_f_free(i.w[0]) ? 0 : 4) + raise(vector_line_f, i.pc);
    case op::move_to_sr: {
        std::string c = tick(insn_cost(i));
        std::string v = source(i, d.src, 2, c);
        // The routine ends here even if the next instruction is its own, because TR_SET_SR hands
        // control back after the write.
        return c + set_sr(v, hex(i.next()));
    }
    case op::andi_sr:
    case op::ori_sr:
    case op::eori_sr: {
        const char* o = d.op == op::andi_sr ? "&" : d.op == op::ori_sr ? "|" : "^";
        // tr_sr gathers the local flags with the system bits still held in cpu, so the operation
        // works on the whole 16-bit register.
        return tick(20) + set_sr(fmt("tr_sr(f) %s %s", o, hex(i.ext(1)).c_str()), hex(i.next()));
    }
    case op::move_to_ccr: {
        std::string c = tick(insn_cost(i));
        std::string v = source(i, d.src, 2, c);
        return c + "tr_set_ccr(f, " + v + "); ";
    }
    case op::andi_ccr:
    case op::ori_ccr:
    case op::eori_ccr: {
        const char* o = d.op == op::andi_ccr ? "&" : d.op == op::ori_ccr ? "|" : "^";
        // tr_set_ccr takes the low five bits and ignores the rest, so the system bits that tr_sr
        // brings along do no harm.
        return tick(20) + fmt("tr_set_ccr(f, tr_sr(f) %s %s); ", o, hex(i.ext(1) & 0xFF).c_str());
    }
    case op::move_from_sr: {
        location dst{i, d.dst, 2};
        return tick(insn_cost(i)) + dst.address() + dst.write("tr_sr(f)");
    }
    case op::move_to_usp:
        // In supervisor mode A7 is the supervisor stack and the user stack pointer waits in
        // cpu.other_sp. Otherwise A7 is itself the user stack pointer.
        return tick(4) + fmt("if (cpu.flag_s) cpu.other_sp = %s; else A7 = %s; ",
                             areg(d.src.reg).c_str(), areg(d.src.reg).c_str());
    case op::move_from_usp:
        return tick(4) + fmt("%s = cpu.flag_s ? cpu.other_sp : A7; ", areg(d.dst.reg).c_str());
    case op::stop:
    case op::reset:
        // The interpreter runs these: the routine ends before them.
        return leave(i.pc);
    default: return "";
    }
}

// Has to list the same operations as emit_control. One missing here would go to emit_data, whose
// default emits the tick and nothing else; one listed without a case there would become an empty
// statement.
bool is_control(op o) {
    switch (o) {
    case op::bra:
    case op::bcc:
    case op::dbcc:
    case op::bsr:
    case op::jsr:
    case op::jmp:
    case op::rts:
    case op::rte:
    case op::rtr:
    case op::trap:
    case op::trapv:
    case op::nop:
    case op::illegal:
    case op::illegal_insn:
    case op::line_a:
    case op::line_f:
    case op::move_to_sr:
    case op::andi_sr:
    case op::ori_sr:
    case op::eori_sr:
    case op::move_to_ccr:
    case op::andi_ccr:
    case op::ori_ccr:
    case op::eori_ccr:
    case op::move_from_sr:
    case op::move_to_usp:
    case op::move_from_usp:
    case op::stop:
    case op::reset: return true;
    default: return false;
    }
}

}   // namespace

// Six hex digits with leading zeros, as in L_001234 for $1234, so that gotos and labels spell an
// address alike.
std::string emit_label(uint32_t pc) { return fmt("L_%06X", pc); }

std::string emit_leave(uint32_t target, emit_state& state) {
    state.uses_leave = true;
    return fmt("TR_LEAVE(%s) ", hex(target).c_str());
}

// Returns the cycles known from the instruction alone. emit_control passes some of the same
// numbers to tick as literals, such as 10 for BRA and 18 for BSR, so change both places together.
int insn_cost(const guest_insn& i) {
    const m68k_decoded& d = i.d;
    const int s = d.size;
    const bool l = s == 4;
    const M src = d.src.mode, dst = d.dst.mode;
    auto register_or_immediate = [](M m) { return m == M::dreg || m == M::areg || m == M::imm; };
    switch (d.op) {
    case op::move:
        // A destination through -(An) is charged as (An), without the extra time that mode costs
        // as a source.
        return 4 + ea_time(src, s) + (dst == M::predec ? ea_time(M::ind, s) : ea_time(dst, s));
    case op::movea: return 4 + ea_time(src, s);
    case op::moveq:
    case op::swap:
    case op::ext:
    case op::nop: return 4;
    case op::lea: return address_time(src);
    case op::pea: return address_time(src) + 8;
    case op::exg: return 6;
    case op::link: return 16;
    case op::unlk: return 12;
    case op::clr:
    case op::neg:
    case op::negx:
    case op::not_: return dst == M::dreg ? (l ? 6 : 4) : (l ? 12 : 8) + ea_time(dst, s);
    case op::tst: return 4 + ea_time(dst, s);
    case op::tas: return dst == M::dreg ? 4 : 14 + ea_time(dst, 1);
    case op::nbcd: return dst == M::dreg ? 6 : 8 + ea_time(dst, 1);
    case op::scc: return dst == M::dreg ? 4 : 8 + ea_time(dst, 1);
    case op::add:
    case op::sub:
    case op::and_:
    case op::or_:
    case op::eor:
        if (dst == M::dreg) {
            if (!l) return 4 + ea_time(src, s);
            // A long from a register or an immediate has the base 8, against 6 from memory.
            return (register_or_immediate(src) ? 8 : 6) + ea_time(src, s);
        }
        return (l ? 12 : 8) + ea_time(dst, s);
    case op::addi:
    case op::subi:
    case op::andi:
    case op::ori:
    case op::eori: return dst == M::dreg ? (l ? 16 : 8) : (l ? 20 : 12) + ea_time(dst, s);
    case op::cmpi: return dst == M::dreg ? (l ? 14 : 8) : (l ? 12 : 8) + ea_time(dst, s);
    case op::addq:
    case op::subq:
        if (dst == M::areg) return d.op == op::addq ? 4 : 8;
        return dst == M::dreg ? (l ? 8 : 4) : (l ? 12 : 8) + ea_time(dst, s);
    case op::adda:
    case op::suba:
        if (!l) return 8 + ea_time(src, s);
        return (register_or_immediate(src) ? 8 : 6) + ea_time(src, s);
    case op::cmp: return (l ? 6 : 4) + ea_time(src, s);
    case op::cmpa: return 6 + ea_time(src, s);
    case op::cmpm: return l ? 20 : 12;
    case op::addx:
    case op::subx: return src == M::dreg ? (l ? 8 : 4) : (l ? 30 : 18);
    case op::abcd:
    case op::sbcd: return src == M::dreg ? 6 : 18;
    case op::mulu:
    case op::muls: return 38 + ea_time(src, 2);
    case op::divu: return 140 + ea_time(src, 2);
    case op::divs: return 158 + ea_time(src, 2);
    case op::chk: return 10 + ea_time(src, 2);
    case op::movep: return l ? 24 : 16;
    case op::movem: {
        const M m = d.to_memory ? dst : src;
        int n = bit_count(i.ext(1));
        // The base depends on the mode, a load costs 4 more than a store, and each register adds 4
        // as a word or 8 as a long. Three longs loaded cost base + 4 + 24.
        return movem_base(m) + (d.to_memory ? 0 : 4) + n * (l ? 8 : 4);
    }
    case op::btst:
        if (dst == M::dreg) return src == M::imm ? 10 : 6;
        return (src == M::imm ? 8 : 4) + ea_time(dst, 1);
    case op::bchg:
    case op::bset:
        if (dst == M::dreg) return src == M::imm ? 12 : 8;
        return (src == M::imm ? 12 : 8) + ea_time(dst, 1);
    case op::bclr:
        if (dst == M::dreg) return src == M::imm ? 14 : 10;
        return (src == M::imm ? 12 : 8) + ea_time(dst, 1);
    case op::asl:
    case op::asr:
    case op::lsl:
    case op::lsr:
    case op::roxl:
    case op::roxr:
    case op::rol:
    case op::ror:
        if (src == M::none) return 8 + ea_time(dst, 2);
        // An immediate count adds its 2 cycles per place here; for a count in a register emit_data
        // adds them in the emitted code.
        return (l ? 8 : 6) + (src == M::quick ? 2 * d.quick : 0);
    case op::jmp: return jump_time(src);
    case op::jsr: return jump_time(src) + 8;
    case op::move_to_sr:
    case op::move_to_ccr: return 12 + ea_time(src, 2);
    case op::move_from_sr: return dst == M::dreg ? 6 : 8 + ea_time(dst, 2);
    case op::bra: return 10;
    case op::bsr: return 18;
    case op::rts: return 16;
    case op::rte:
    case op::rtr: return 20;
    case op::trap:
    case op::line_a:
    case op::move_to_usp:
    case op::move_from_usp: return 4;
    case op::line_f: return line_f_free(i.w[0]) ? 0 : 4;
    case op::andi_sr:
    case op::ori_sr:
    case op::eori_sr:
    case op::andi_ccr:
    case op::ori_ccr:
    case op::eori_ccr: return 20;
    case op::bcc:
    case op::dbcc:
    case op::trapv:
    case op::stop:
    // There is no single number for these: the conditional ones depend on the path taken, and the
    // routine leaves before STOP and RESET without charging them. A caller must check for -1
    // before summing costs.
    case op::reset: return -1;
    default: return 0;
    }
}

void emit_insn(std::string& out, const guest_insn& i, const std::function<bool(uint32_t)>& held,
               const char* text, emit_state& state) {
    st = &state;
    // If this instruction can be reached other than straight from the previous one, the recorded
    // operands may not match the flags, and the record is dropped.
    if (!state.place.from_previous) state.compare_size = 0;
    state.compare_set = false;
    // MOVE and MOVEM have emitters of their own and are picked out first; what is_control does not
    // claim falls to emit_data.
    std::string code = i.d.op == op::movem  ? emit_movem(i)
                       : i.d.op == op::move ? emit_move(i)
                       : is_control(i.d.op) ? emit_control(i, held)
                                            : emit_data(i);
    while (!code.empty() && code.back() == ' ') code.pop_back();
    // A label must be followed by a statement, so empty code, such as a NOP inside a counter run,
    // becomes a lone semicolon. `text` goes into a line comment and must not contain a line break.
    out +=
        emit_label(i.pc) + ": // " + text + "\n " + (code.empty() ? std::string(";") : code) + "\n";
    // A compare's operands last for one instruction: in CMP, BEQ, BGT the first branch uses them
    // and the second goes back to the flags.
    if (!state.compare_set) state.compare_size = 0;
    st = nullptr;
}
