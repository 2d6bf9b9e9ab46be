// The bridge between cpu_state and the 68000 interpreter: the copy in and out, the stop
// state, and the ten memory functions the interpreter and its disassembler call by name.
#include "core/interp_bridge.h"

#include "core/bus.h"
#include "core/cpu_state.h"
#include "core/interp_memory.h"
#include "platform/m68k/m68k.h"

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
    cpu.flag_s = (sr >> 13) & 1;
    cpu_put_sr_flags(cpu, sr);
    for (int i = 0; i < 8; i++) cpu.d_regs[i] = m68k_get_reg(nullptr, m68k_register(M68K_REG_D0 + i));
    for (int i = 0; i < 8; i++) cpu.a_regs[i] = m68k_get_reg(nullptr, m68k_register(M68K_REG_A0 + i));
    cpu.other_sp = m68k_get_reg(nullptr, cpu.flag_s ? M68K_REG_USP : M68K_REG_ISP);
    cpu.pc = m68k_get_reg(nullptr, M68K_REG_PC);
    cpu.stopped = uint8_t(interp_is_stopped());
}

constexpr unsigned interp_stop_running = 0;
constexpr unsigned interp_stop_stopped = 1;

void interp_enter_stop() { m68k_set_stop_state(interp_stop_stopped); }
void interp_clear_stop() { m68k_set_stop_state(interp_stop_running); }
int interp_is_stopped() { return m68k_get_stop_state() != interp_stop_running ? 1 : 0; }

uint32_t m68k_read_memory_8(uint32_t address) { return interp_read8(interp_data_read_pages(), address); }
uint32_t m68k_read_memory_16(uint32_t address) { return interp_read16(interp_data_read_pages(), address); }
uint32_t m68k_read_memory_32(uint32_t address) { return interp_read32(interp_data_read_pages(), address); }
void m68k_write_memory_8(uint32_t address, uint32_t value) { interp_write8(interp_data_write_pages(), address, value); }
void m68k_write_memory_16(uint32_t address, uint32_t value) { interp_write16(interp_data_write_pages(), address, value); }
void m68k_write_memory_32(uint32_t address, uint32_t value) { interp_write32(interp_data_write_pages(), address, value); }
uint32_t m68k_read_immediate_16(uint32_t address) { return interp_fetch16(address); }
uint32_t m68k_read_immediate_32(uint32_t address) { return interp_fetch32(address); }
// The disassembler reads as the program does, replay or not, and is never checked.
uint32_t m68k_read_disassembler_16(uint32_t address) { return mem_read16(address); }
uint32_t m68k_read_disassembler_32(uint32_t address) { return mem_read32(address); }
