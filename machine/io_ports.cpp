// The system I/O ports: byte registers in 128 KB regions of $300000-$3FFFFF; the video
// registers at $3C0000-$3DFFFF never reach here. Every register is mirrored through its
// region. All inputs are active low.
//
//  reads (one character per bit, bit 7 first; a control bit reads 0 while pressed)
//  $300000 even  DCBARLDU  player 1: buttons D C B A, right left down up
//  $300001 odd   t0111111  address bit 7 set: t = test button; bit 7 clear: $FF
//  $320000 even  ........  the sound processor's reply
//  $320001 odd   dp111vcC  d calendar data out, p time pulse, v service, c coin 2, C coin 1
//  $340000 even  DCBARLDU  player 2
//  $380000 even  y111sSsS  y system bit; bits 3-0: select 2, start 2, select 1, start 1
//  everything else reads $FF
//
//  writes
//  $300001 odd   ........  watchdog kick (the value is ignored)
//  $320000 even  ........  sound command
//  $380051       -----SCD  calendar control (address & $7F = $51): strobe, clock, data
//  $3A0001 odd   ........  system latch k = address bits 3-1, set when address bit 4 is 0,
//                          cleared when it is 1 (the value is ignored)
#include "machine/io_ports.h"

#include <cstring>

#include "core/bus.h"
#include "core/clock.h"
#include "core/cpu_state.h"
#include "machine/frame_loop.h"
#include "machine/input_state.h"
#include "platform/os/os.h"
#include "sound/sound.h"
#include "video/palette.h"
#include "video/video.h"

namespace {

constexpr uint32_t region_mask = 0xFE0000;
constexpr uint32_t region_p1 = 0x300000;
constexpr uint32_t region_status = 0x320000;
constexpr uint32_t region_p2 = 0x340000;
constexpr uint32_t region_system = 0x380000;
constexpr uint32_t region_latch = 0x3A0000;
constexpr uint32_t rtc_control_offset = 0x51;   // address & 0x7F within the $380000 region
constexpr uint32_t test_select_bit = 0x80;      // address bit 7 at odd $300000

constexpr int64_t data_wave_half_period = cpu_clock / 2;   // the 1 Hz wave outside mode 1
constexpr int64_t initial_pulse_period = 93750;            // 64 Hz

enum : uint8_t {
    in_p1,
    in_p2,
    in_start,
    in_start2,
    in_select,
    in_select2,
    in_coin,
    in_coin2,
    in_service,
    in_test,
    input_count
};

// Calendar commands, as taken by a strobe.
constexpr uint8_t rtc_cmd_register_shift = 1;
constexpr uint8_t rtc_cmd_time_read = 3;
constexpr uint8_t rtc_cmd_pulse_first = 4;    // 4-7: time pulse at a frequency
constexpr uint8_t rtc_cmd_period_first = 8;   // 8-11: time pulse with a period
constexpr uint8_t rtc_cmd_period_last = 11;

//  command  4     5      6       7       8    9     10    11
//  pulse    64Hz  256Hz  2048Hz  4096Hz  1s   10s   30s   60s
// clang-format off
constexpr int rtc_pulse_table[16] = {
    0,  0,   0,    0,
    64, 256, 2048, 4096,
    1,  10,  30,   60,
    0,  0,   0,    0,
};
// clang-format on

constexpr uint64_t rtc_shift_bits = 48;

struct io_state {
    uint8_t io_inputs[input_count];
    int io_system_bit;
    int rtc_data, rtc_clock, rtc_strobe;
    uint8_t rtc_command;
    uint8_t rtc_mode;
    uint64_t rtc_shift;
    int64_t rtc_pulse_period = initial_pulse_period;   // never 0, even before io_init
};

io_state io;
rtc_time_source time_source = os_local_time;

// 1 when the control is not pressed: the line reads high.
uint8_t high_unless(uint8_t input) { return input ? 0 : 1; }

uint8_t status_byte() {
    uint8_t pulse = uint8_t((cpu.cycles / io.rtc_pulse_period) & 1);
    uint8_t data = io.rtc_mode == rtc_cmd_register_shift
                       ? uint8_t(io.rtc_shift & 1)
                       : uint8_t((cpu.cycles / data_wave_half_period) & 1);
    return uint8_t(high_unless(io.io_inputs[in_coin]) | high_unless(io.io_inputs[in_coin2]) << 1 |
                   high_unless(io.io_inputs[in_service]) << 2 | 0x38 | pulse << 6 | data << 7);
}

uint8_t system_byte() {
    return uint8_t(high_unless(io.io_inputs[in_start]) | high_unless(io.io_inputs[in_select]) << 1 |
                   high_unless(io.io_inputs[in_start2]) << 2 |
                   high_unless(io.io_inputs[in_select2]) << 3 | 0x70 |
                   (io.io_system_bit ? 0x80 : 0));
}

void rtc_strobe_command() {
    io.rtc_mode = io.rtc_command & 0xF;
    uint8_t m = io.rtc_mode;
    if (m == rtc_cmd_time_read) {
        io.rtc_shift = rtc_local_time();
    } else if (m >= rtc_cmd_pulse_first && m < rtc_cmd_period_first) {
        io.rtc_pulse_period = cpu_clock / rtc_pulse_table[m] / 2;
    } else if (m >= rtc_cmd_period_first && m <= rtc_cmd_period_last) {
        io.rtc_pulse_period = rtc_pulse_table[m] * data_wave_half_period;
    }
}

// The calendar's three lines. A clock edge shifts the command register (the first bit sent
// ends in bit 0 after four edges) and, in register-shift mode, the 48-bit time register;
// a strobe edge then takes the command, including a bit shifted in by the same write.
void rtc_control(uint8_t value) {
    int data = value & 1, clk = (value >> 1) & 1, stb = (value >> 2) & 1;
    io.rtc_data = data;
    if (clk && !io.rtc_clock) {
        io.rtc_command = uint8_t((data << 3 | io.rtc_command >> 1) & 0xF);
        if (io.rtc_mode == rtc_cmd_register_shift)
            io.rtc_shift = uint64_t(data) << (rtc_shift_bits - 1) | io.rtc_shift >> 1;
    }
    if (stb && !io.rtc_strobe) rtc_strobe_command();
    io.rtc_clock = clk;
    io.rtc_strobe = stb;
}

//  k  set (A4 = 0)                          cleared (A4 = 1)
//  1  system ROM vectors on page 0          the game's vectors
//  5  system fix layer and sound ROM        the game's fix layer and sound ROM
//  6  backup RAM write-protected            backup RAM writable
//  7  palette bank 1                        palette bank 0
//  0, 2, 3, 4: no effect
void system_latch(uint32_t address) {
    int k = (address >> 1) & 7;
    int on = (address & 0x10) ? 0 : 1;
    switch (k) {
    case 1: bus_select_vectors(on); break;
    case 5:
        video_select_system_fix(on);
        sound_select_system_rom(on);
        break;
    case 6: bus_lock_backup_ram(on); break;
    case 7: palette_select_bank(on); break;
    default: break;
    }
}

uint8_t bcd(int value) { return uint8_t((value / 10) << 4 | value % 10); }

}   // namespace

void io_init(int system_bit) {
    io = {};
    io.io_system_bit = system_bit;
    io.rtc_shift = rtc_local_time();
}

void io_set_input(const input_state* inputs) { memcpy(io.io_inputs, inputs, input_count); }

uint8_t io_read8(uint32_t address) {
    bool odd = address & 1;
    switch (address & region_mask) {
    case region_p1:
        if (!odd) return uint8_t(~io.io_inputs[in_p1]);
        if (!(address & test_select_bit)) return 0xFF;
        return io.io_inputs[in_test] ? 0x3F : 0xBF;
    case region_status: return odd ? status_byte() : sound_read_reply();
    case region_p2: return odd ? 0xFF : uint8_t(~io.io_inputs[in_p2]);
    case region_system: return odd ? 0xFF : system_byte();
    default: return 0xFF;
    }
}

void io_write8(uint32_t address, uint8_t value) {
    bool odd = address & 1;
    switch (address & region_mask) {
    case region_p1:
        if (odd) watchdog_kick();
        break;
    case region_status:
        if (!odd) sound_write_command(value);
        break;
    case region_system:
        if ((address & 0x7F) == rtc_control_offset) rtc_control(value);
        break;
    case region_latch:
        if (odd) system_latch(address);
        break;
    default: break;
    }
}

//  bits  47-44 43-40 39-36 35-32   31-28 27-24 23-20 19-16 15-12 11-8  7-4   3-0
//        year  year  month weekday day   day   hour  hour  min   min   sec   sec
//        tens  units 1-12  0-6     tens  units tens  units tens  units tens  units
uint64_t rtc_local_time() {
    os_time t{};
    if (time_source(&t) != 0) return 0;
    int year = t.year % 100;
    return uint64_t(bcd(t.second)) | uint64_t(bcd(t.minute)) << 8 | uint64_t(bcd(t.hour)) << 16 |
           uint64_t(bcd(t.day)) << 24 | uint64_t(t.weekday & 0xF) << 32 |
           uint64_t(t.month & 0xF) << 36 | uint64_t(bcd(year)) << 40;
}

void rtc_set_time_source(rtc_time_source source) { time_source = source ? source : os_local_time; }
