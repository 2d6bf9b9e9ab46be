// Program control and the status register: branches, DBcc, Scc, JMP, JSR, returns, traps,
// STOP, RESET, the illegal and unimplemented words, MOVE to/from SR and CCR, MOVE USP and
// the immediate operations on CCR and SR.
#include "platform/m68k/m68k_internal.h"

namespace m68k {
namespace {

inline void push32(uint32_t v) {
    uint32_t sp = A(7) - 4;
    A(7) = sp;
    write32(sp, v);
}

// Bcc, BRA, BSR: the displacement counts from the word after the opcode. Taken 10, not taken
// 8 (byte displacement) or 12 (word); BSR 18.
// The handlers that jump charge their time before jump_to: after its rarely taken branch the
// compiler would otherwise load, subtract and store the count instead of one subtraction.
template <unsigned CC, bool WORD> void op_branch(uint32_t op) {
    uint32_t base = core.pc;
    uint32_t disp = WORD ? sign_extend<2>(fetch16()) : sign_extend<1>(op);
    if (condition(CC)) {
        use_cycles(10);
        jump_to(base + disp);
    } else {
        use_cycles(WORD ? 12 : 8);
    }
}

template <bool WORD> void op_bsr(uint32_t op) {
    uint32_t base = core.pc;
    uint32_t disp = WORD ? sign_extend<2>(fetch16()) : sign_extend<1>(op);
    push32(core.pc);
    use_cycles(18);
    jump_to(base + disp);
}

// DBcc: condition true 12; else Dn.W - 1, looping 10 unless it went past 0 (14).
template <unsigned CC> void op_dbcc(uint32_t op) {
    // The displacement word is read where it lies and pc is set once, to the word after it
    // or to the target: a loop's branch back then stores pc only once.
    uint32_t base = core.pc;
    uint32_t disp = sign_extend<2>(peek16());
    if (condition(CC)) {
        core.pc = base + 2;
        use_cycles(12);
        return;
    }
    uint32_t& d = D(op);
    uint32_t count = (d - 1) & 0xFFFF;
    write_sized<2>(d, count);
    if (count == 0xFFFF) {
        core.pc = base + 2;
        use_cycles(14);
    } else {
        use_cycles(10);
        jump_to(base + disp);
    }
}

// Scc writes $FF or $00 without reading: Dn 4 (6 when true), memory 8 + ea.
template <unsigned CC, M DST> void op_scc(uint32_t op) {
    bool holds = condition(CC);
    uint32_t v = holds ? 0xFF : 0;
    if constexpr (DST == M::dreg) {
        write_dreg<1>(op, v);
        use_cycles(holds ? 6 : 4);
    } else {
        write8(ea_address<DST, 1>(op), v);
        use_cycles(8 + ea_time<DST, 1>());
    }
}

// JMP and JSR: the mode's jump time, JSR 8 more for the push. The target is taken whole, 32 bits.
template <M MODE> constexpr int jump_time() { return m68k_jump_time(MODE); }

template <M MODE> void op_jmp(uint32_t op) {
    use_cycles(jump_time<MODE>());
    jump_to(ea_address<MODE, 4>(op));
}

template <M MODE> void op_jsr(uint32_t op) {
    uint32_t target = ea_address<MODE, 4>(op);
    push32(core.pc);
    use_cycles(jump_time<MODE>() + 8);
    jump_to(target);
}

void op_rts(uint32_t) {
    uint32_t sp = A(7);
    uint32_t target = read32(sp);
    A(7) = sp + 4;
    use_cycles(16);
    jump_to(target);
}

void op_rtr(uint32_t) {
    uint32_t sp = A(7);
    uint32_t ccr = read16(sp);
    A(7) = sp + 2;
    jump_to(read32(sp + 2));
    A(7) = sp + 6;
    set_ccr(ccr);
    use_cycles(20);
}

// RTE: SR then PC from the active stack; the new SR may switch stacks and admit an interrupt.
void op_rte(uint32_t) {
    if (privilege_violation()) return;
    uint32_t sp = A(7);
    uint32_t sr = read16(sp);
    A(7) = sp + 2;
    jump_to(read32(sp + 2));
    A(7) = sp + 6;
    use_cycles(20);
    write_sr(sr);
}

void op_trap(uint32_t op) {
    exception(vector_trap_base + (op & 15), core.pc);
    use_cycles(exception_time);
}

void op_trapv(uint32_t) {
    if (core.v) {
        exception(vector_trapv, core.pc);
        use_cycles(exception_time);
    } else {
        use_cycles(4);
    }
}

void op_nop(uint32_t) { use_cycles(4); }

// RESET asserts the reset line for the devices; nothing here listens, so only time passes.
constexpr int reset_time = 132;
void op_reset(uint32_t) {
    if (privilege_violation()) return;
    use_cycles(reset_time);
}

// STOP #imm: load SR, then wait for an interrupt; one the new mask admits is taken at once.
void op_stop(uint32_t) {
    if (privilege_violation()) return;
    uint32_t sr = fetch16();
    use_cycles(4);
    load_sr(sr);
    core.stop = stop_stopped;
    check_interrupts();
    if (core.stop != stop_running) m68k_end_timeslice();
}

// Illegal words and the line-1010 / line-1111 emulator words stack their own address.
template <unsigned VECTOR> void op_illegal(uint32_t) {
    exception(VECTOR, opcode_address());
    use_cycles(exception_time);
}

template <M SRC> void op_move_to_ccr(uint32_t op) {
    set_ccr(read_ea<SRC, 2>(op));
    use_cycles(12 + ea_time<SRC, 2>());
}

template <M SRC> void op_move_to_sr(uint32_t op) {
    if (privilege_violation()) return;
    uint32_t v = read_ea<SRC, 2>(op);
    use_cycles(12 + ea_time<SRC, 2>());
    write_sr(v);
}

template <M DST> void op_move_from_sr(uint32_t op) {
    if constexpr (DST == M::dreg) {
        write_dreg<2>(op, get_sr());
        use_cycles(6);
    } else {
        write16(ea_address<DST, 2>(op), get_sr());
        use_cycles(8 + ea_time<DST, 2>());
    }
}

template <bool TO_USP> void op_move_usp(uint32_t op) {
    if (privilege_violation()) return;
    if (TO_USP) core.other_sp = A(op);
    else A(op) = core.other_sp;
    use_cycles(4);
}

enum logic_op { logic_and, logic_or, logic_eor };

template <int OP> uint32_t apply(uint32_t a, uint32_t b) {
    return OP == logic_and ? (a & b) : OP == logic_or ? (a | b) : (a ^ b);
}

template <int OP> void op_logic_ccr(uint32_t) {
    uint32_t imm = fetch16();
    set_ccr(apply<OP>(get_sr(), imm));
    use_cycles(20);
}

template <int OP> void op_logic_sr(uint32_t) {
    if (privilege_violation()) return;
    uint32_t imm = fetch16();
    use_cycles(20);
    write_sr(apply<OP>(get_sr(), imm));
}

// Instantiate a handler template per condition code.
template <template <unsigned> class H> handler by_condition(unsigned cc) {
    // clang-format off
    static constexpr handler table[16] = {
        H<0>::run, H<1>::run, H<2>::run, H<3>::run, H<4>::run, H<5>::run, H<6>::run, H<7>::run,
        H<8>::run, H<9>::run, H<10>::run, H<11>::run, H<12>::run, H<13>::run, H<14>::run, H<15>::run};
    // clang-format on
    return table[cc & 15];
}
template <unsigned CC> struct branch_byte { static constexpr handler run = op_branch<CC, false>; };
template <unsigned CC> struct branch_word { static constexpr handler run = op_branch<CC, true>; };
template <unsigned CC> struct dbcc_h { static constexpr handler run = op_dbcc<CC>; };

handler pick_scc(const m68k_decoded& d) {
    return with_mode<m68k_ea_data_alterable>(d.dst.mode, [&](auto dst) -> handler {
        constexpr M DST = decltype(dst)::value;
        // clang-format off
        static constexpr handler table[16] = {
            op_scc<0, DST>, op_scc<1, DST>, op_scc<2, DST>, op_scc<3, DST>,
            op_scc<4, DST>, op_scc<5, DST>, op_scc<6, DST>, op_scc<7, DST>,
            op_scc<8, DST>, op_scc<9, DST>, op_scc<10, DST>, op_scc<11, DST>,
            op_scc<12, DST>, op_scc<13, DST>, op_scc<14, DST>, op_scc<15, DST>};
        // clang-format on
        return table[d.cond & 15];
    });
}

}   // namespace

handler select_control(const m68k_decoded& d) {
    const bool word = d.src.ext_words != 0;
    switch (d.op) {
    case m68k_op::bra: return word ? op_branch<cond_t, true> : op_branch<cond_t, false>;
    case m68k_op::bsr: return word ? op_bsr<true> : op_bsr<false>;
    case m68k_op::bcc:
        return word ? by_condition<branch_word>(d.cond) : by_condition<branch_byte>(d.cond);
    case m68k_op::dbcc: return by_condition<dbcc_h>(d.cond);
    case m68k_op::scc: return pick_scc(d);
    case m68k_op::jmp:
        return with_mode<m68k_ea_control>(
            d.src.mode, [](auto m) -> handler { return op_jmp<decltype(m)::value>; });
    case m68k_op::jsr:
        return with_mode<m68k_ea_control>(
            d.src.mode, [](auto m) -> handler { return op_jsr<decltype(m)::value>; });
    case m68k_op::rts: return op_rts;
    case m68k_op::rtr: return op_rtr;
    case m68k_op::rte: return op_rte;
    case m68k_op::trap: return op_trap;
    case m68k_op::trapv: return op_trapv;
    case m68k_op::nop: return op_nop;
    case m68k_op::reset: return op_reset;
    case m68k_op::stop: return op_stop;
    case m68k_op::illegal:
    case m68k_op::illegal_insn: return op_illegal<vector_illegal>;
    case m68k_op::line_a: return op_illegal<vector_line_a>;
    case m68k_op::line_f: return op_illegal<vector_line_f>;
    case m68k_op::move_to_ccr:
        return with_mode(d.src.mode,
                         [](auto m) -> handler { return op_move_to_ccr<decltype(m)::value>; });
    case m68k_op::move_to_sr:
        return with_mode(d.src.mode,
                         [](auto m) -> handler { return op_move_to_sr<decltype(m)::value>; });
    case m68k_op::move_from_sr:
        return with_mode<m68k_ea_data_alterable>(
            d.dst.mode, [](auto m) -> handler { return op_move_from_sr<decltype(m)::value>; });
    case m68k_op::move_to_usp: return op_move_usp<true>;
    case m68k_op::move_from_usp: return op_move_usp<false>;
    case m68k_op::andi_ccr: return op_logic_ccr<logic_and>;
    case m68k_op::ori_ccr: return op_logic_ccr<logic_or>;
    case m68k_op::eori_ccr: return op_logic_ccr<logic_eor>;
    case m68k_op::andi_sr: return op_logic_sr<logic_and>;
    case m68k_op::ori_sr: return op_logic_sr<logic_or>;
    case m68k_op::eori_sr: return op_logic_sr<logic_eor>;
    default: return nullptr;
    }
}

}   // namespace m68k
