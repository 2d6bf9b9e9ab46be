// The bridge between cpu_state and the 68000 interpreter: the copy in and out, the stop
// state, and the memory the interpreter runs on.
#include "core/interp_bridge.h"

#include "core/bus.h"
#include "core/cpu_state.h"
#include "core/verify.h"
#include "platform/m68k/m68k.h"
#include "platform/m68k/m68k_memory.h"

int interp_active = 0;
int replaying = 0;

void interp_sync_to() {
    // SR first: it sets the interpreter's S bit, which decides where USP and ISP go.
    m68k_set_reg(M68K_REG_SR, cpu_sr_image(cpu));
    for (int i = 0; i < 8; i++) m68k_set_reg(m68k_register(M68K_REG_D0 + i), cpu.d_regs[i]);
    for (int i = 0; i < 7; i++) m68k_set_reg(m68k_register(M68K_REG_A0 + i), cpu.a_regs[i]);
    m68k_set_reg(M68K_REG_A7, cpu.a_regs[7]);
    m68k_set_reg(cpu.flag_s ? M68K_REG_USP : M68K_REG_ISP, cpu.other_sp);
    m68k_set_reg(M68K_REG_PC, cpu.pc);
    if (cpu.stopped) interp_enter_stop();
    else interp_clear_stop();
    interp_active = 1;
    m68k_set_irq(irq_level(irq_pending));
}

void interp_sync_from() {
    interp_active = 0;
    uint32_t sr = m68k_get_reg(nullptr, M68K_REG_SR);
    cpu.flag_s = (sr >> cpu_sr_s_bit) & 1;
    cpu_put_sr_flags(cpu, sr);
    for (int i = 0; i < 8; i++)
        cpu.d_regs[i] = m68k_get_reg(nullptr, m68k_register(M68K_REG_D0 + i));
    for (int i = 0; i < 8; i++)
        cpu.a_regs[i] = m68k_get_reg(nullptr, m68k_register(M68K_REG_A0 + i));
    cpu.other_sp = m68k_get_reg(nullptr, cpu.flag_s ? M68K_REG_USP : M68K_REG_ISP);
    cpu.pc = m68k_get_reg(nullptr, M68K_REG_PC);
    cpu.stopped = uint8_t(interp_is_stopped());
}

constexpr unsigned interp_stop_running = 0;
constexpr unsigned interp_stop_stopped = 1;

void interp_enter_stop() { m68k_set_stop_state(interp_stop_stopped); }
void interp_clear_stop() { m68k_set_stop_state(interp_stop_running); }
int interp_is_stopped() { return m68k_get_stop_state() != interp_stop_running ? 1 : 0; }

// The interpreter's memory: the page tables, and the paths off them. Outside a replay an
// access goes through cpu's page tables (a missing page to the bus fallbacks); while
// `replaying` is 1 data accesses are checked against the recorded log and instruction fetches
// peek at memory without side effects. For a replay the interpreter gets data tables with
// every page missing: then every data access takes the path off the tables, and the replay
// test sits only there instead of in front of every access.
namespace {

const uint8_t* const missing_read_pages[page_count] = {};
uint8_t* const missing_write_pages[page_count] = {};
const m68k_memory_map live_memory = {cpu.read_pages, cpu.read_pages, cpu.write_pages};
const m68k_memory_map replay_memory = {cpu.read_pages, missing_read_pages, missing_write_pages};

}   // namespace

const m68k_memory_map* m68k_memory() { return replaying ? &replay_memory : &live_memory; }

// Each takes the address as the interpreter gives it: a replay checks that address, otherwise
// the bus fallback gets it masked. A fallback can reach the bank register or the system
// latches, which remap pages, so each one tells the interpreter to look its code page up again.
uint32_t m68k_missing_read8(uint32_t address) {
    if (replaying) return verify_replay_read(address, 1);
    uint8_t v = mem_fallback_read8(address & 0xFFFFFF);
    m68k_pages_changed();
    return v;
}
uint32_t m68k_missing_read16(uint32_t address) {
    if (replaying) return verify_replay_read(address, 2);
    uint16_t v = mem_fallback_read16(address & 0xFFFFFE);
    m68k_pages_changed();
    return v;
}
void m68k_missing_write8(uint32_t address, uint32_t value) {
    if (replaying) {
        verify_replay_write(address, 1, value & 0xFF);
        return;
    }
    mem_fallback_write8(address & 0xFFFFFF, uint8_t(value));
    m68k_pages_changed();
}
void m68k_missing_write16(uint32_t address, uint32_t value) {
    if (replaying) {
        verify_replay_write(address, 2, value & 0xFFFF);
        return;
    }
    mem_fallback_write16(address & 0xFFFFFE, uint16_t(value));
    m68k_pages_changed();
}
// During a replay the page tables are live, so a mapped page gives what bus_peek16 would;
// only a missing page needs the replay test (a fetch there must not reach a device).
uint32_t m68k_missing_fetch16(uint32_t address) {
    if (replaying) return bus_peek16(address);
    return m68k_missing_read16(address);
}

// The interpreter's memory as the rest of the program reads and writes it, by the same rule.
using namespace m68k;

uint32_t m68k_read_memory_8(uint32_t address) { return page_read8(m68k_memory()->read, address); }
uint32_t m68k_read_memory_16(uint32_t address) { return page_read16(m68k_memory()->read, address); }
uint32_t m68k_read_memory_32(uint32_t address) { return page_read32(m68k_memory()->read, address); }
void m68k_write_memory_8(uint32_t address, uint32_t value) {
    page_write8(m68k_memory()->write, address, value);
}
void m68k_write_memory_16(uint32_t address, uint32_t value) {
    page_write16(m68k_memory()->write, address, value);
}
void m68k_write_memory_32(uint32_t address, uint32_t value) {
    page_write32(m68k_memory()->write, address, value);
}
uint32_t m68k_read_immediate_16(uint32_t address) { return page_fetch16(cpu.read_pages, address); }
uint32_t m68k_read_immediate_32(uint32_t address) { return page_fetch32(cpu.read_pages, address); }
// The disassembler reads as the program does, replay or not, and is never checked.
uint32_t m68k_read_disassembler_16(uint32_t address) { return mem_read16(address); }
uint32_t m68k_read_disassembler_32(uint32_t address) { return mem_read32(address); }
