// The sound processor: start-up and reset, the sound ROM switch, the command and reply
// latches with the NMI, and the clock that runs the Z80 lazily up to the 68000's time.
#include "sound/sound.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/clock.h"
#include "core/cpu_state.h"
#include "sound/sound_processor.h"
#include "sound/sound_state.h"
#include "sound/ym.h"

z80_state z80;
int64_t z80_time;
uint8_t sound_cmd;
uint8_t sound_reply;
int use_system_sound_rom = 1;
uint32_t z80_bank[4];
int audio_trace;
int cmd_trace_count;

const uint8_t* game_sound_rom;
uint64_t game_sound_rom_size;
const uint8_t* system_sound_rom;
uint64_t system_sound_rom_size;

uint8_t z80_ram[z80_ram_size];
int nmi_enabled;
int nmi_pending;
int nmi_line;

namespace {
constexpr int64_t master_clocks_per_z80_clock = 3;
constexpr uint64_t system_sound_rom_served = 0x20000;
constexpr int traced_commands = 400;
// Bank window offsets at reset: [0] 2 KB at $F000, [1] 4 KB at $E000, [2] 8 KB at $C000,
// [3] 16 KB at $8000; with a 128 KB ROM they show ROM $1F000, $1E000, $1C000 and $18000.
constexpr uint32_t reset_banks[4] = {0xF000, 0xE000, 0xC000, 0x8000};

int64_t z80_target() { return cpu.cycles / master_clocks_per_z80_clock; }
long long video_frame() { return (long long)(cpu.cycles / cycles_per_frame); }
}   // namespace

uint16_t sound_z80_pc() { return z80.pc; }

int sound_init(const uint8_t* game_rom, uint64_t game_rom_size, const uint8_t* system_rom,
               uint64_t system_rom_size, const uint8_t* const* sample_roms,
               const uint64_t* sample_rom_sizes, int sample_rom_count) {
    audio_trace = getenv("JQ_AUDIO_TRACE") != nullptr;
    ym_create(sample_roms, sample_rom_sizes, sample_rom_count);
    // A missing ROM is served as an empty one.
    game_sound_rom = game_rom;
    game_sound_rom_size = game_rom ? game_rom_size : 0;
    system_sound_rom = system_rom;
    system_sound_rom_size = !system_rom                                 ? 0
                            : system_rom_size < system_sound_rom_served ? system_rom_size
                                                                        : system_sound_rom_served;
    sound_cmd = sound_reply = 0;
    sound_reset();
    return 0;
}

void sound_reset() {
    z80_init(&z80);
    z80.mem_read = z80_mem_read;
    z80.mem_write = z80_mem_write;
    z80.port_in = z80_port_in;
    z80.port_out = z80_port_out;

    memset(z80_ram, 0, sizeof z80_ram);
    memcpy(z80_bank, reset_banks, sizeof z80_bank);
    nmi_enabled = nmi_pending = nmi_line = 0;
    memset(&ym_mirror, 0, sizeof ym_mirror);
    timer_a_next = timer_b_next = INT64_MAX;

    z80_time = z80_target();
    ym_reset();
    // Frames already made stay in the ring; none are made for the time before the reset.
    sound_ring.sample_clock = z80_time / z80_clocks_per_frame;
}

void sound_select_system_rom(int on) {
    if (on == use_system_sound_rom) return;
    sound_run();
    if (audio_trace)
        fprintf(stderr, "[audio] select %s frame %lld\n", on ? "BIOS" : "cart", video_frame());
    uint8_t cmd = sound_cmd, reply = sound_reply;
    use_system_sound_rom = on;
    sound_reset();
    sound_cmd = cmd;
    sound_reply = reply;
}

void sound_update_nmi() {
    if (nmi_enabled && nmi_pending) {
        if (!nmi_line) z80_pulse_nmi(&z80);
        nmi_line = 1;
    } else {
        nmi_line = 0;
    }
}

void sound_write_command(uint8_t value) {
    sound_run();
    nmi_pending = 1;
    sound_cmd = value;
    sound_update_nmi();   // a command written while one is pending raises no second NMI
    if (audio_trace && cmd_trace_count++ < traced_commands)
        fprintf(stderr, "[audio] cmd %02X frame %lld bios=%d\n", value, video_frame(),
                use_system_sound_rom);
}

uint8_t sound_read_reply() {
    sound_run();
    return sound_reply;
}

// The request line follows the timer flags: set before every instruction for as long as a
// flag is up, so a Z80 with interrupts disabled sees it once it enables them.
void sound_run() {
    int64_t target = z80_target();
    while (z80_time < target) {
        z80.irq = (ym_mirror.timer_flags & 3) != 0;
        uint32_t before = z80.tstates;
        z80_step(&z80);
        z80_time += uint32_t(z80.tstates - before);
        if (timer_a_next <= z80_time || timer_b_next <= z80_time) ym_sync_timers();
    }
}
