// The dispatcher: runs the guest processor up to a cycle target, one translated routine or
// one interpreted stretch per pass, and enters interrupts between them.
//
//  slot block        slots     guest range        slot of an even address b
//  program slots     0x80000   $000000-$0FFFFF    b >> 1
//  banked slots      0x80000   $200000-$2FFFFF    0x80000 + ((b - $200000) >> 1)
//  system slots      0x10000   $C00000-$CFFFFF    0x100000 + ((b >> 1) & 0xFFFF)
//
// The system ROM is 128 KB mirrored eight times through its megabyte, so its mirrors share
// one slot. Only bits 23-1 of an address count.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/bus.h"
#include "core/cpu_state.h"
#include "core/exec.h"
#include "core/interp_bridge.h"
#include "core/verify.h"
#include "platform/m68k/m68k.h"

recompiled_routine** dispatch_slots;
uint8_t* seen_bitmap;
int interp_only;

namespace {

constexpr uint32_t program_end = code_program_end;
constexpr uint32_t banked_start = code_banked_start;
constexpr uint32_t banked_end = code_banked_end;
constexpr uint32_t system_start = code_system_start;
constexpr uint32_t system_end = code_system_end;

constexpr uint32_t address_bus_mask = 0xFFFFFF;
constexpr int64_t interrupt_entry_cycles = 44;
constexpr uint32_t autovector_base = 0x60;   // level n's handler address at $60 + 4n
constexpr int64_t interp_slice_cycles = 100000;
constexpr uint32_t miss_step_limit = 10;   // a forward step further than this is a jump

// The 68000's interrupt entry, autovectored: supervisor mode, trace off, the mask raised to
// the level, the condition codes kept; the frame holds the old SR at A7 and the old PC at
// A7 + 2. The request stays in irq_pending until the guest acknowledges it; the raised mask
// keeps it out meanwhile.
void enter_interrupt(unsigned level) {
    uint16_t old = cpu_sr_image(cpu);
    cpu.stopped = 0;
    uint16_t kept = old & ~(cpu_sr_t | cpu_sr_s | cpu_sr_mask);
    cpu_set_sr(cpu_sr_s | level << cpu_sr_mask_shift | kept);
    cpu.a_regs[7] -= 4;
    mem_write32(cpu.a_regs[7], cpu.pc);
    cpu.a_regs[7] -= 2;
    mem_write16(cpu.a_regs[7], old);
    cpu.pc = mem_read32(autovector_base + level * 4);
    cpu.cycles += interrupt_entry_cycles;
}

// A routine that may run at pc: one stands in its slot and the banked-window rule lets it.
recompiled_routine* usable_routine(uint32_t pc) {
    if (exec_banked_rule(pc)) return nullptr;
    recompiled_routine** slot = exec_lookup(pc);
    return slot ? *slot : nullptr;
}

void run_routine(recompiled_routine* routine) {
    uint64_t before = cpu.native_insns;
    if (verify_enabled) verify_block(routine);
    else routine();
    total_native_insns += cpu.native_insns - before;
    total_native_blocks += 1;
}

// --interp or an empty entry table: slices of up to 100,000 cycles; interrupts inside the
// stretch are the interpreter's own business, from the level posted to it.
void run_interp_slices() {
    while (cpu.cycles < cpu.cycle_target && !interp_is_stopped()) {
        int64_t budget = std::min(cpu.cycle_target - cpu.cycles, interp_slice_cycles);
        cpu.cycles += m68k_execute(int(budget));
    }
}

// No usable routine at pc: single steps until the PC reaches one (or the target passes),
// recording the entry and every jump inside the stretch as missed entry points.
void run_fallback() {
    exec_record_miss(cpu.pc);
    uint32_t entry = cpu.pc, prev = cpu.pc;
    uint64_t before = total_interp_insns;
    if (cpu.cycles < cpu.cycle_target) {
        for (;;) {
            if (interp_is_stopped()) break;
            int used = m68k_execute(1);
            total_interp_insns += 1;
            cpu.cycles += used;
            uint32_t now = m68k_get_reg(nullptr, M68K_REG_PC);
            if (usable_routine(now)) break;
            if (now < prev || uint64_t(now) > uint64_t(prev) + miss_step_limit)
                exec_record_miss(now);
            if (cpu.cycles >= cpu.cycle_target) break;
            prev = now;
        }
    }
    exec_profile_update(entry, total_interp_insns - before);
}

}   // namespace

// Builds the slots from the entry table and starts the run's record empty (misses, profile,
// statistics). Allocation failures end the run: without its tables nothing can be run.
void exec_init(const entry_point* table, uint64_t count, int only) {
    if (!dispatch_slots) {
        dispatch_slots =
            static_cast<recompiled_routine**>(calloc(dispatch_slot_count, sizeof(*dispatch_slots)));
        seen_bitmap = static_cast<uint8_t*>(calloc(dispatch_slot_count / 8, 1));
        if (!dispatch_slots || !seen_bitmap) {
            fprintf(stderr, "error: out of memory for the dispatch tables\n");
            exit(1);
        }
    } else {
        memset(dispatch_slots, 0, dispatch_slot_count * sizeof(*dispatch_slots));
        memset(seen_bitmap, 0, dispatch_slot_count / 8);
    }
    exec_misses_clear();
    total_native_blocks = total_native_insns = total_interp_insns = 0;
    interp_only = only;
    for (uint64_t i = 0; i < count; i++) {
        recompiled_routine** slot = exec_lookup(table[i].address);
        if (slot) *slot = table[i].routine;   // a later row for the same slot wins
    }
    m68k_init();
    m68k_set_cpu_type(M68K_CPU_TYPE_68000);
}

recompiled_routine** exec_lookup(uint32_t a) {
    if (!dispatch_slots) return nullptr;
    uint32_t b = a & 0xFFFFFE;
    if (b < program_end) return &dispatch_slots[b >> 1];
    if (b >= banked_start && b < banked_end)
        return &dispatch_slots[banked_slot_base + ((b - banked_start) >> 1)];
    if (b >= system_start && b < system_end)
        return &dispatch_slots[system_slot_base + ((b >> 1) & (system_slot_count - 1))];
    return nullptr;
}

// The banked window's routines were translated from bank 0. While another bank is
// selected the bus maps all 16 pages of the window from that bank, so none of them matches
// what the window now holds: the whole window $200000-$2FFFFF is interpreted then, not only
// its first 128 KB. The fallback's search for a routine uses the same test.
bool exec_banked_rule(uint32_t pc) {
    return (pc & 0xF00000) == banked_start && cpu.bank_offset != 0;
}

void exec_run(int64_t target) {
    cpu.cycle_target = target;
    if (cpu.cycles >= target) return;
    do {
        unsigned level = irq_level(irq_pending);
        if (level > cpu.int_mask) enter_interrupt(level);
        if (cpu.stopped) {
            cpu.cycles = cpu.cycle_target;
            return;
        }
        recompiled_routine* routine = interp_only ? nullptr : usable_routine(cpu.pc);
        if (routine) {
            // The 68000 drives 24 address lines: a computed target with its upper byte set
            // runs the code of its low 24 bits, and the routine's entry check sees that.
            cpu.pc &= address_bus_mask;
            run_routine(routine);
            continue;
        }
        interp_sync_to();
        if (interp_only) run_interp_slices();
        else run_fallback();
        interp_sync_from();
    } while (cpu.cycles < cpu.cycle_target);
}

void exec_lower_target(int64_t t) {
    if (t >= cpu.cycle_target) return;
    cpu.cycle_target = t;
    if (interp_active) m68k_end_timeslice();
}

void exec_irq_changed() {
    if (interp_active) m68k_set_irq(irq_level(irq_pending));
}

void exec_set_verify(int on) { verify_enabled = on; }

void fatal_wrong_entry(uint32_t pc) {
    fprintf(stderr, "fatal: recompiled routine entered at $%06X, which it does not contain\n", pc);
    abort();
}
