// The YM2610's SSG: three square-wave channels, a noise generator, a mixer and an envelope.
//
//   $00/$01  tone A period   fine xxxxxxxx, coarse ----xxxx (12 bits)
//   $02/$03  tone B period
//   $04/$05  tone C period
//   $06      noise period    ---xxxxx
//   $07      mixer           --xxx---  noise off C B A; -----xxx tone off C B A
//   $08-$0A  level A-C       ---x----  use envelope; ----xxxx fixed level
//   $0B/$0C  envelope period fine, coarse (16 bits)
//   $0D      envelope shape  ----xxxx  continue, attack, alternate, hold (a write restarts it)
//
// The SSG counts in ticks of 32 chip clocks. A tone output flips every TP ticks (a period of
// 64 x TP chip clocks), the noise shift register steps every 2 x NP ticks, the envelope takes
// one of its 32 steps every EP ticks. A period of 0 counts as 1.
#pragma once

#include <cstdint>

constexpr uint32_t ssg_tick_clocks = 32;

class ssg_unit {
public:
    void reset();
    void write(uint8_t reg, uint8_t data);
    uint8_t read(uint8_t reg) const { return m_regs[reg & 15]; }
    // Run for the given number of chip clocks; returns the mean output over them.
    int32_t run(uint32_t clocks);

private:
    void tick();
    void update_amplitudes();
    int32_t level() const;

    uint8_t m_regs[16];
    uint32_t m_clock_rest;   // chip clocks short of the next tick
    uint32_t m_tone_count[3];
    uint8_t m_tone_out[3];
    uint32_t m_noise_count;
    uint32_t m_noise_lfsr;   // 17 bits; the output is bit 0
    uint32_t m_env_count;
    uint8_t m_env_step;   // 31 down to 0
    uint8_t m_env_flip;   // 0 or 31, XORed into the step
    uint8_t m_env_holding;
    // decoded from the registers
    uint32_t m_tone_period[3];
    uint32_t m_noise_period;   // in ticks: 2 x NP
    uint32_t m_env_period;
    int32_t m_amplitude[3];   // each channel's DAC level now (in thirds of an output unit)
    int32_t m_output;         // the sum the channels give until the next tick
};
