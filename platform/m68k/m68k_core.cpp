// The 68000 interpreter's run loop, exception and interrupt processing, register access and
// the handler table built from the decoder.
#include <initializer_list>

#include "platform/m68k/m68k_internal.h"

namespace m68k {

core_state core;
handler handlers[0x10000];

namespace {

bool tables_built = false;
uint8_t instruction_length[0x10000];   // bytes, from the decoder

// See m68k_internal.h for reading code in place. Anything else (a missing page, an odd pc,
// an instruction at the end of a block, the topmost block of the 32-bit pc, where counting
// on could wrap around) copies the instruction's words through the ordinary fetch path
// first.
[[gnu::noinline]] void locate_code(uint32_t pc) {
    const uint8_t* p = core.code_pages[(pc >> 16) & 0xFF];
    uint32_t block = pc & block_mask;
    if (p && !(pc & 1) && (pc & 0xFFFF) <= last_in_place_start && block != block_mask) {
        core.fetch_block = block;
        core.fetch_end = int64_t(block) + last_in_place_start;
        core.fetch_delta = reinterpret_cast<uintptr_t>(p) - block;
        return;
    }
    uint32_t op = page_fetch16(core.code_pages, pc);
    unsigned length = instruction_length[op];
    for (unsigned k = 0; k < length; k += 2) {
        uint32_t w = k ? page_fetch16(core.code_pages, pc + k) : op;
        core.fetch_copy[k] = uint8_t(w >> 8);
        core.fetch_copy[k + 1] = uint8_t(w);
    }
    invalidate_code();
    core.fetch_delta = reinterpret_cast<uintptr_t>(core.fetch_copy) - pc;
}

void enter_supervisor() {
    if (!core.s) {
        uint32_t usp = core.r[15];
        core.r[15] = core.other_sp;
        core.other_sp = usp;
        core.s = 1;
    }
}

// The frame: PC high word at SP - 4, PC low word at SP - 2, SR at SP - 6, then the vector's
// long word; the same accesses in the same order as exception entry outside the interpreter.
void push_frame_and_vector(unsigned vector, uint32_t pc_to_push, uint16_t old_sr) {
    uint32_t sp = core.r[15];
    write16(sp - 4, pc_to_push >> 16);
    write16(sp - 2, pc_to_push & 0xFFFF);
    write16(sp - 6, old_sr);
    core.r[15] = sp - 6;
    jump_to(read32(vector * 4));
}

void take_interrupt(unsigned level) {
    uint16_t old_sr = get_sr();
    enter_supervisor();
    core.t = 0;
    core.mask = uint8_t(level);
    core.stop = stop_running;
    // The acknowledge asks for the autovector and clears the request level.
    core.irq_level = 0;
    core.nmi_pending = 0;
    push_frame_and_vector(vector_autovector_base + level, core.pc, old_sr);
    use_cycles(interrupt_time);
}

}   // namespace

void exception(unsigned vector, uint32_t pc_to_push) {
    uint16_t old_sr = get_sr();
    enter_supervisor();
    core.t = 0;
    push_frame_and_vector(vector, pc_to_push, old_sr);
}

void check_interrupts() {
    if (core.nmi_pending) take_interrupt(7);
    else if (core.irq_level > core.mask) take_interrupt(core.irq_level);
}

void load_sr(uint32_t v) {
    unsigned s = (v >> 13) & 1;
    if (s != core.s) {
        uint32_t sp = core.r[15];
        core.r[15] = core.other_sp;
        core.other_sp = sp;
        core.s = uint8_t(s);
    }
    core.t = (v >> 15) & 1;
    core.mask = (v >> 8) & 7;
    set_ccr(v);
}

void write_sr(uint32_t v) {
    load_sr(v);
    check_interrupts();
}

namespace {

handler select(const m68k_decoded& d) {
    for (auto family : {select_move, select_arith, select_shift_bit, select_control})
        if (handler h = family(d)) return h;
    return nullptr;
}

void build_tables() {
    handler illegal = select(m68k_decode(0x4AFC));
    for (uint32_t op = 0; op < 0x10000; op++) {
        m68k_decoded d = m68k_decode(uint16_t(op));
        handler h = select(d);
        handlers[op] = h ? h : illegal;
        instruction_length[op] = uint8_t(m68k_instruction_length(d));
    }
}

}   // namespace

}   // namespace m68k

using namespace m68k;

void m68k_init() {
    if (!tables_built) {
        build_tables();
        tables_built = true;
    }
    // Host hooks: the only one is the interrupt acknowledge, which asks for the autovector
    // and clears the request level (take_interrupt); there is nothing else to reset.
}

void m68k_set_cpu_type(unsigned) {
    // Only the 68000 exists here: 24-bit addresses, the 68000's SR bits, 68000 timing.
}

int m68k_execute(int cycles) {
    const m68k_memory_map* memory = m68k_memory();
    core.read_pages = memory->read;
    core.write_pages = memory->write;
    core.code_pages = memory->code;
    core.budget = cycles;
    core.remaining = cycles;
    check_interrupts();
    if (core.stop != stop_running) return cycles;
    invalidate_code();
    do {
        uint32_t pc = core.pc;
        if (int64_t(pc) > core.fetch_end) [[unlikely]]
            locate_code(pc);
        uint32_t op = fetch16();
        handlers[op](op);
    } while (core.remaining > 0);
    return core.budget - core.remaining;
}

// The running slice ends after the current instruction; the cycles already used stay
// counted because the budget shrinks by what was left.
void m68k_end_timeslice() {
    core.budget -= core.remaining;
    core.remaining = 0;
}

void m68k_set_irq(unsigned level) {
    level &= 7;
    if (level == 7 && core.irq_level < 7) core.nmi_pending = 1;
    core.irq_level = uint8_t(level);
}

unsigned m68k_get_stop_state() { return core.stop; }
void m68k_pages_changed() { invalidate_code(); }
void m68k_set_stop_state(unsigned state) { core.stop = uint8_t(state); }

uint32_t m68k_get_reg(void*, m68k_register reg) {
    switch (reg) {
    case M68K_REG_PC: return core.pc;
    case M68K_REG_SR: return get_sr();
    case M68K_REG_SP: return core.r[15];
    case M68K_REG_USP: return core.s ? core.other_sp : core.r[15];
    case M68K_REG_ISP: return core.s ? core.r[15] : core.other_sp;
    default: return unsigned(reg) < 16 ? core.r[reg] : 0;
    }
}

void m68k_set_reg(m68k_register reg, uint32_t value) {
    switch (reg) {
    case M68K_REG_PC:
        core.pc = value;
        invalidate_code();
        return;
    case M68K_REG_SR:
        // Split only: no stack exchange and no interrupt check.
        value &= sr_implemented;
        core.s = (value >> 13) & 1;
        core.t = (value >> 15) & 1;
        core.mask = (value >> 8) & 7;
        set_ccr(value);
        return;
    case M68K_REG_SP: core.r[15] = value; return;
    case M68K_REG_USP: (core.s ? core.other_sp : core.r[15]) = value; return;
    case M68K_REG_ISP: (core.s ? core.r[15] : core.other_sp) = value; return;
    default:
        if (unsigned(reg) < 16) core.r[reg] = value;
        return;
    }
}
