// Verification of translated routines. A routine runs natively with both page tables emptied,
// so that every access it makes goes through the bus fallbacks, which serve it and log it.
// The state from before the run is then put back and the interpreter replays the same number
// of instructions: its data accesses are checked one by one against the native log and
// answered from it, its instruction fetches read memory without side effects. The two end
// states are compared, a difference is reported, and the native end state is put back.
#include "core/verify.h"

#include <cstdio>

#include "core/cpu_state.h"
#include "core/interp_bridge.h"
#include "platform/m68k/decoder.h"
#include "platform/m68k/m68k.h"

int verify_enabled;
uint64_t verify_blocks_checked;
uint64_t verify_mismatches;

const bus_access* native_log;
uint64_t native_log_count;
uint64_t replay_cursor;
bus_access interp_log[verify_interp_log_rows];
uint64_t interp_access_count;
int verify_failed;
char verify_message[verify_message_size];
uint32_t pc_history[verify_pc_history_size];
// Where the replay is, and where the first difference of the bus showed.
static uint32_t replay_pc;
static uint64_t replay_step;
static uint32_t fault_pc;
static uint64_t fault_step;

namespace {

constexpr uint32_t address_mask = 0xFFFFFF;
constexpr uint32_t word_address_mask = 0xFFFFFE;
constexpr size_t disassembly_size = 128;

// The interpreter hands a replayed access over with the address it computed. The bus makes a
// word access at the even address below an odd one, and so the native record holds it: the
// check compares the address the access is made at.
uint32_t replay_address(uint32_t address, uint32_t size) {
    return address & (size == 2 ? word_address_mask : address_mask);
}

// Registers, flags, pc and stopped only: the clock, the target, the instruction counter and
// the interrupt requests belong to the run, not to the state being compared. Serves both
// directions, the CPU record and the snapshot having these fields under the same names.
template <class To, class From> void copy_compared_state(To& to, const From& from) {
    for (int r = 0; r < 8; r++) {
        to.d_regs[r] = from.d_regs[r];
        to.a_regs[r] = from.a_regs[r];
    }
    to.other_sp = from.other_sp;
    to.pc = from.pc;
    to.flag_x = from.flag_x;
    to.flag_n = from.flag_n;
    to.flag_z = from.flag_z;
    to.flag_v = from.flag_v;
    to.flag_c = from.flag_c;
    to.flag_s = from.flag_s;
    to.flag_t = from.flag_t;
    to.int_mask = from.int_mask;
    to.stopped = from.stopped;
}

cpu_snapshot snapshot_take() {
    cpu_snapshot s;
    copy_compared_state(s, cpu);
    return s;
}

void snapshot_put(const cpu_snapshot& s) { copy_compared_state(cpu, s); }

// The SR image as cpu_sr_image builds it, but the mask whole: a snapshot shows what it holds.
uint32_t snapshot_sr(const cpu_snapshot& s) {
    return uint32_t(s.flag_t) << cpu_sr_t_bit | uint32_t(s.flag_s) << cpu_sr_s_bit |
           uint32_t(s.int_mask) << cpu_sr_mask_shift | uint32_t(s.flag_x) << cpu_sr_x_bit |
           uint32_t(s.flag_n) << cpu_sr_n_bit | uint32_t(s.flag_z) << cpu_sr_z_bit |
           uint32_t(s.flag_v) << cpu_sr_v_bit | uint32_t(s.flag_c) << cpu_sr_c_bit;
}

// T and stopped are not compared (no routine writes them), and the PC only on the 24 bits the
// address bus carries: a routine may leave a computed target with its upper byte in it.
bool snapshots_differ(const cpu_snapshot& a, const cpu_snapshot& b) {
    for (int r = 0; r < 8; r++)
        if (a.d_regs[r] != b.d_regs[r] || a.a_regs[r] != b.a_regs[r]) return true;
    return ((a.pc ^ b.pc) & address_mask) != 0 || a.other_sp != b.other_sp ||
           a.flag_x != b.flag_x || a.flag_n != b.flag_n || a.flag_z != b.flag_z ||
           a.flag_v != b.flag_v || a.flag_c != b.flag_c || a.flag_s != b.flag_s ||
           a.int_mask != b.int_mask;
}

// The first difference of the bus shows while the interpreter runs one instruction: that one.
void fail_here() {
    verify_failed = 1;
    fault_pc = replay_pc;
    fault_step = replay_step;
}

const char* kind_word(uint8_t kind) { return kind == access_write ? "write" : "read"; }

void interp_log_access(uint8_t kind, uint32_t size, uint32_t address, uint32_t value) {
    if (interp_access_count < verify_interp_log_rows)
        interp_log[interp_access_count] = {kind, uint8_t(size), address, value};
    interp_access_count++;
}

// The native record the interpreter has to match next, or null when the log is used up.
const bus_access* replay_expected() {
    return replay_cursor < native_log_count ? &native_log[replay_cursor] : nullptr;
}

// One cell of the side-by-side logs: "W16 $10FFFE=1234".
void format_cell(char* out, size_t size, const bus_access& a) {
    snprintf(out, size, "%s%d $%06X=%X", a.kind == access_write ? "W" : "R", a.size * 8, a.address,
             a.value);
}

void report_logs() {
    uint64_t rows = native_log_count > interp_access_count ? native_log_count : interp_access_count;
    if (rows > verify_interp_log_rows) rows = verify_interp_log_rows;
    for (uint64_t i = 0; i < rows; i++) {
        char native_cell[48] = "", interp_cell[48] = "";
        if (i < native_log_count) format_cell(native_cell, sizeof native_cell, native_log[i]);
        if (i < interp_access_count) format_cell(interp_cell, sizeof interp_cell, interp_log[i]);
        fprintf(stderr, "    native %-24s interp %s\n", native_cell, interp_cell);
    }
}

void report_registers(const cpu_snapshot& n, const cpu_snapshot& i) {
    for (int r = 0; r < 8; r++) {
        if (n.d_regs[r] != i.d_regs[r])
            fprintf(stderr, "  D%d native %08X interp %08X\n", r, n.d_regs[r], i.d_regs[r]);
        if (n.a_regs[r] != i.a_regs[r])
            fprintf(stderr, "  A%d native %08X interp %08X\n", r, n.a_regs[r], i.a_regs[r]);
    }
    if (n.pc != i.pc) fprintf(stderr, "  PC native %06X interp %06X\n", n.pc, i.pc);
    if (n.other_sp != i.other_sp)
        fprintf(stderr, "  other SP native %08X interp %08X\n", n.other_sp, i.other_sp);
    uint32_t native_sr = snapshot_sr(n), interp_sr = snapshot_sr(i);
    if (native_sr != interp_sr)
        fprintf(stderr, "  SR native %04X interp %04X (XNZVC)\n", native_sr, interp_sr);
}

// The last replayed PCs, oldest first, disassembled from memory as the native run left it.
void report_history(uint64_t steps) {
    uint64_t first = steps > verify_pc_history_size ? steps - verify_pc_history_size : 0;
    for (uint64_t j = first; j < steps; j++) {
        uint32_t p = pc_history[j % verify_pc_history_size];
        char text[disassembly_size] = "";
        m68k_disassemble(text, p, M68K_CPU_TYPE_68000);
        fprintf(stderr, "    %06X  %s\n", p, text);
    }
}

void print_instruction(const char* what, uint32_t p, uint64_t step, uint64_t count) {
    char text[disassembly_size] = "";
    m68k_disassemble(text, p, M68K_CPU_TYPE_68000);
    fprintf(stderr, "  %s $%06X  %s (instruction %llu of %llu)\n", what, p, text,
            static_cast<unsigned long long>(step + 1), static_cast<unsigned long long>(count));
}

// Whether an instruction changes register r (0-7 D0-D7, 8-15 A0-A7), or the flags (r = 16),
// as far as its operands show it.
constexpr int flags_register = 16;
bool changes(const m68k_decoded& d, uint16_t mask, int r) {
    using M = m68k_mode;
    using O = m68k_op;
    auto names = [&](const m68k_operand& o) {
        if (o.mode == M::dreg) return r == o.reg;
        if (o.mode == M::areg || o.mode == M::postinc || o.mode == M::predec) return r == 8 + o.reg;
        return false;
    };
    switch (d.op) {
    case O::bra:
    case O::bcc:
    case O::jmp:
    case O::nop:
    case O::lea:
    case O::movea:
    case O::adda:
    case O::suba:
    case O::movem:
    case O::pea:
    case O::link:
    case O::unlk:
    case O::bsr:
    case O::jsr:
    case O::rts:
    case O::movep:
    case O::move_from_sr:
    case O::move_from_usp:
    case O::move_to_usp:
        if (r == flags_register) return false;
        break;
    case O::addq:
    case O::subq:
    case O::exg:
        if (r == flags_register) return d.dst.mode != M::areg && d.op != O::exg;
        break;
    default:
        if (r == flags_register) return true;
        break;
    }
    if (d.op == O::movem && !d.to_memory && (mask >> r & 1)) return true;
    bool stack = d.op == O::pea || d.op == O::link || d.op == O::unlk || d.op == O::bsr ||
                 d.op == O::jsr || d.op == O::rts || d.op == O::rte || d.op == O::rtr ||
                 d.op == O::trap;
    if (stack && r == 15) return true;
    if (d.op == O::exg) return names(d.src) || names(d.dst);
    if (d.op == O::cmp || d.op == O::cmpa || d.op == O::cmpi || d.op == O::tst || d.op == O::btst ||
        d.op == O::chk)
        return d.src.mode == M::postinc && names(d.src);
    return names(d.dst) ||
           (d.src.mode == M::postinc || d.src.mode == M::predec ? names(d.src) : false);
}

// A difference in the end state only: the last replayed instruction that changes the first
// register or flag found different, which is where a wrong translation shows itself.
void report_suspect(const cpu_snapshot& n, const cpu_snapshot& i, uint64_t steps, uint64_t count) {
    int r = -1;
    for (int k = 0; k < 8 && r < 0; k++) {
        if (n.d_regs[k] != i.d_regs[k]) r = k;
        else if (n.a_regs[k] != i.a_regs[k]) r = 8 + k;
    }
    if (r < 0 && snapshot_sr(n) != snapshot_sr(i)) r = flags_register;
    if (r < 0 || steps == 0) return;
    uint64_t first = steps > verify_pc_history_size ? steps - verify_pc_history_size : 0;
    for (uint64_t j = steps; j-- > first;) {
        uint32_t p = pc_history[j % verify_pc_history_size];
        m68k_decoded d = m68k_decode(bus_peek16(p));
        if (!changes(d, bus_peek16(p + 2), r)) continue;
        char what[32];
        if (r == flags_register) snprintf(what, sizeof what, "flags last set at");
        else snprintf(what, sizeof what, "%c%d last written at", r < 8 ? 'D' : 'A', r & 7);
        print_instruction(what, p, j, count);
        return;
    }
}

}   // namespace

void verify_block(recompiled_routine* routine) {
    cpu_snapshot before = snapshot_take();
    uint64_t insns_before = cpu.native_insns;

    bus_record_begin();
    routine();
    const bus_access* log = nullptr;
    uint64_t log_count = bus_record_end(&log);

    cpu_snapshot native = snapshot_take();
    uint64_t n = cpu.native_insns - insns_before;
    int64_t native_cycles = cpu.cycles;

    snapshot_put(before);
    interp_sync_to();
    m68k_set_irq(0);   // a translated routine takes no interrupt, so neither does its replay

    native_log = log;
    native_log_count = log_count;
    replay_cursor = 0;
    verify_failed = 0;
    replaying = 1;
    interp_access_count = 0;

    uint64_t steps = 0;
    while (steps < n && !interp_is_stopped()) {
        replay_pc = m68k_get_reg(nullptr, M68K_REG_PC);
        replay_step = steps;
        pc_history[steps % verify_pc_history_size] = replay_pc;
        m68k_execute(1);   // the replay's cycles are dropped: the native run's stand
        steps++;
    }

    replaying = 0;
    interp_sync_from();
    cpu_snapshot interp = snapshot_take();

    if (!verify_failed && replay_cursor != native_log_count) {
        snprintf(verify_message, sizeof verify_message, "interpreter made %zu accesses, native %zu",
                 size_t(replay_cursor), size_t(native_log_count));
        fail_here();
        fault_step = steps;   // the native run made more accesses than the replay's last step
    }
    if (verify_failed || snapshots_differ(native, interp))
        verify_report_mismatch(before.pc, n, &native, &interp, steps);
    verify_blocks_checked++;

    snapshot_put(native);
    cpu.cycles = native_cycles;
}

uint32_t verify_replay_read(uint32_t address, uint32_t size) {
    address = replay_address(address, size);
    interp_log_access(access_read, size, address, 0);
    const bus_access* r = replay_expected();
    if (r && r->kind == access_read && r->address == address && r->size == size) {
        replay_cursor++;
        return r->value;
    }
    if (verify_failed) return 0;
    fail_here();
    if (r)
        snprintf(verify_message, sizeof verify_message,
                 "interpreter read%d $%06X where native did %s%d $%06X", int(size * 8), address,
                 kind_word(r->kind), r->size * 8, r->address);
    else
        snprintf(verify_message, sizeof verify_message,
                 "interpreter read%d $%06X after native's last access", int(size * 8), address);
    return 0;
}

void verify_replay_write(uint32_t address, uint32_t size, uint32_t value) {
    address = replay_address(address, size);
    interp_log_access(access_write, size, address, value);
    const bus_access* r = replay_expected();
    if (r && r->kind == access_write && r->address == address && r->size == size &&
        r->value == value) {
        replay_cursor++;
        return;
    }
    if (verify_failed) return;
    fail_here();
    if (r)
        snprintf(verify_message, sizeof verify_message,
                 "interpreter write%d $%06X=%X where native did %s%d $%06X=%X", int(size * 8),
                 address, value, kind_word(r->kind), r->size * 8, r->address, r->value);
    else
        snprintf(verify_message, sizeof verify_message,
                 "interpreter write%d $%06X=%X after native's last access", int(size * 8), address,
                 value);
}

void verify_report_mismatch(uint32_t entry_pc, uint64_t native_count, const cpu_snapshot* native,
                            const cpu_snapshot* interp, uint64_t steps) {
    verify_mismatches++;
    if (verify_mismatches > verify_printed_mismatches) return;
    fprintf(stderr, "[verify] MISMATCH in block entered at $%06X (%llu instructions)\n", entry_pc,
            static_cast<unsigned long long>(native_count));
    if (verify_failed) {
        fprintf(stderr, "  bus: %s\n", verify_message);
        report_logs();
    }
    report_registers(*native, *interp);
    report_history(steps);
    // Where to look in the guest code: the instruction that made the first access in
    // question, and the last one that set the register or flags that differ.
    if (verify_failed && fault_step < steps)
        print_instruction("first difference at", fault_pc, fault_step, native_count);
    report_suspect(*native, *interp, steps, native_count);
}
