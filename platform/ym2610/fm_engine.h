// The YM2610's FM section: six channel slots of four operators each (only the channels of the
// chip's channel mask exist on the die), the LFO, the mode register and the status flags.
//
// FM registers, bank 0 for channel slots 0-2 and bank 1 for 3-5 (c = channel & 3, n = register
// order of the operators: 0 = S1, 1 = S3, 2 = S2, 3 = S4):
//
//   $22        LFO            ----xxxx  bit 3 enable, bits 2-0 frequency
//   $24        timer A high   xxxxxxxx  bits 9-2 of TA
//   $25        timer A low    ------xx  bits 1-0 of TA
//   $26        timer B        xxxxxxxx
//   $27        mode           xx------  channel 3 mode (00 normal, 01 special, 10 CSM)
//                             --xx----  reset flag B, reset flag A
//                             ----xx--  enable flag B, enable flag A
//                             ------xx  load B, load A
//   $28        key on         xxxx----  operators S4 S3 S2 S1
//                             -----xxx  channel (bit 2 picks bank 1)
//   $30+c+4n   DT / MUL       -xxx----  detune, ----xxxx multiple
//   $40+c+4n   TL             -xxxxxxx  total level, 0.75 dB steps
//   $50+c+4n   KS / AR        xx------  key scaling, ---xxxxx attack rate
//   $60+c+4n   AM / DR        x-------  AM on,       ---xxxxx decay rate
//   $70+c+4n   SR             ---xxxxx  sustain rate
//   $80+c+4n   SL / RR        xxxx----  sustain level, ----xxxx release rate
//   $90+c+4n   SSG-EG         ----xxxx  enable, attack, alternate, hold
//   $A0+c      F-number low   xxxxxxxx
//   $A4+c      block / F high --xxx---  block, -----xxx F-number bits 10-8 (latched until $A0)
//   $A8-$AA    channel 3 special F-number low for S3, S1, S2; $AC-$AE their high parts
//   $B0+c      FB / ALG       --xxx---  feedback, -----xxx algorithm
//   $B4+c      pan / LFO      xx------  left, right; --xx---- AMS; -----xxx PMS
#pragma once

#include <cstdint>

#include "platform/ym2610/ymfm_interface.h"

constexpr int fm_channel_slots = 6;
constexpr int fm_operators = 4;

enum fm_eg_state : uint8_t { eg_attack, eg_decay, eg_sustain, eg_release };

struct fm_operator {
    // register fields
    uint8_t detune;        // 0-7 (bit 2 is the sign)
    uint8_t multiple;      // 0-15, 0 means one half
    uint8_t total_level;   // 0-127
    uint8_t key_scale;     // 0-3
    uint8_t attack_rate;   // 0-31
    uint8_t am_on;
    uint8_t decay_rate;      // 0-31
    uint8_t sustain_rate;    // 0-31
    uint8_t sustain_level;   // 0-15
    uint8_t release_rate;    // 0-15
    uint8_t ssg_eg;          // 0-15
    // phase generator
    uint32_t phase;   // 20-bit accumulator; the sine index is its top 10 bits
    uint32_t step;    // phase increment per sample, PM included (see update_steps)
    // envelope generator
    uint8_t eg_state;
    uint8_t key;   // bit 0 the key-on register, bit 1 a CSM key
    uint8_t ssg_invert;
    uint8_t ssg_held;
    uint16_t attenuation;   // 10 bits, 0 loudest, 0.09375 dB per step
};

struct fm_channel {
    fm_operator op[fm_operators];   // slot order S1 S2 S3 S4
    uint16_t fnum;                  // 11 bits
    uint8_t block;                  // 3 bits
    uint8_t feedback;
    uint8_t algorithm;
    uint8_t pan;   // bit 1 left, bit 0 right
    uint8_t ams;
    uint8_t pms;
    int32_t feedback_in[2];   // S1's last two outputs
};

class fm_engine : public ymfm_engine_callbacks {
public:
    fm_engine(ymfm_interface& intf, uint32_t channel_mask);

    void reset();
    // A register write; bank 1 addresses channel slots 3-5.
    void write(unsigned bank, uint8_t reg, uint8_t data);
    // One FM sample: the sum of the channels, panned.
    void clock(int32_t& left, int32_t& right);
    // Status bits 1-0: timer B and A flags.
    uint8_t status() const { return m_status; }
    // The host's timer tnum ran out: set its flag when enabled and restart it.
    void timer_expired(uint32_t tnum);

    void engine_mode_write(uint8_t data) override;
    void engine_check_interrupts() override;

    // Envelope attenuation of one operator, for a host that wants to look inside.
    uint16_t attenuation(int channel, int slot) const { return m_ch[channel].op[slot].attenuation; }

private:
    void key(fm_channel& ch, int slot, bool on, uint8_t source);
    void clock_envelope(fm_operator& op, uint32_t keycode);
    // The phase increment at a pitch, with the PM of depth pms (0: none) at the LFO's step.
    uint32_t phase_step(const fm_operator& op, uint32_t fnum, uint32_t block, uint32_t pms) const;
    void operator_pitch(int index, int slot, uint32_t& fnum, uint32_t& block) const;
    void update_steps();
    int32_t channel_output(fm_channel& ch, int index);
    void start_timer(uint32_t tnum);

    ymfm_interface& m_intf;
    uint32_t m_channel_mask;
    fm_channel m_ch[fm_channel_slots];
    uint8_t m_fnum_latch[2];   // the high F-number parts waiting for their low write
    uint16_t m_ch3_fnum[3];    // channel 3 special mode: S3, S1, S2
    uint8_t m_ch3_block[3];
    uint8_t m_ch3_latch;
    uint8_t m_mode;
    uint8_t m_lfo_enable;
    uint8_t m_lfo_rate;
    uint32_t m_lfo_counter;
    uint32_t m_lfo_step;     // 0-127
    uint32_t m_lfo_output;   // the step AM and PM follow: the LFO's step a sample ago
    uint32_t m_eg_divider;   // the envelope clock runs every third sample
    uint32_t m_eg_counter;
    uint16_t m_timer_a;
    uint8_t m_timer_b;
    uint8_t m_status;
    uint8_t m_steps_dirty;   // a pitch register or the LFO's step changed
};
