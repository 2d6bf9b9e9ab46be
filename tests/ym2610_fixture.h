// A YM2610 on a host that serves one sample ROM, with helpers to set up notes and measure them.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/ym2610/ym2610.h"

constexpr double chip_clock = 8000000.0;
constexpr double output_rate = chip_clock / 144.0;

struct rom_host : ymfm_interface {
    std::vector<uint8_t> rom;
    uint8_t ymfm_external_read(access_class type, uint32_t address) override {
        (void)type;
        return address < rom.size() ? rom[address] : 0;
    }
};

struct chip_fixture {
    rom_host host;
    ym2610 chip{host, 0x36};

    chip_fixture() {
        chip.set_fidelity(OPN_FIDELITY_MED);
        chip.update_prescale();
        chip.reset();
    }
    void reg(unsigned bank, uint8_t r, uint8_t v) {
        chip.write(bank * 2, r);
        chip.write(bank * 2 + 1, v);
    }
    // Runs n outputs and returns output `which` (0 left, 1 right, 2 SSG).
    std::vector<int32_t> run(size_t n, int which = 0) {
        std::vector<int32_t> v(n);
        for (size_t i = 0; i < n; i++) {
            ym2610::output_data o;
            chip.generate(&o, 1);
            v[i] = o.data[which];
        }
        return v;
    }

    // FM channel slot ch (0-5): algorithm 7, every operator at its fastest attack and no decay,
    // all silent (TL 127) except those in audible (bit n = slot Sn+1); keys on every operator.
    void fm_voice(int ch, unsigned audible, int algorithm = 7, uint8_t mul_dt = 1) {
        unsigned bank = ch / 3, c = ch % 3;
        static const int order[4] = {0, 2, 1, 3};   // register order -> slot
        for (int n = 0; n < 4; n++) {
            uint8_t o = (uint8_t)(c + 4 * n);
            reg(bank, 0x30 + o, mul_dt);
            reg(bank, 0x40 + o, (audible >> order[n] & 1) ? 0 : 127);
            reg(bank, 0x50 + o, 0x1F);
            reg(bank, 0x60 + o, 0);
            reg(bank, 0x70 + o, 0);
            reg(bank, 0x80 + o, 0x0F);
        }
        reg(bank, 0xB0 + c, (uint8_t)algorithm);
        reg(bank, 0xB4 + c, 0xC0);
    }
    void fm_pitch(int ch, unsigned block, unsigned fnum) {
        unsigned bank = ch / 3, c = ch % 3;
        reg(bank, 0xA4 + c, (uint8_t)(block << 3 | fnum >> 8));
        reg(bank, 0xA0 + c, (uint8_t)fnum);
    }
    void fm_key(int ch, unsigned slots) {
        reg(0, 0x28, (uint8_t)(slots << 4 | (ch / 3) << 2 | ch % 3));
    }
};

// Frequency in Hz from the rising zero crossings, interpolated between outputs.
inline double measured_frequency(const std::vector<int32_t>& v, double rate = output_rate) {
    double first = -1, last = -1;
    int count = 0;
    for (size_t i = 1; i < v.size(); i++) {
        if (v[i - 1] < 0 && v[i] >= 0) {
            double t = (double)(i - 1) + (double)-v[i - 1] / (double)(v[i] - v[i - 1]);
            if (first < 0) first = t;
            last = t;
            count++;
        }
    }
    return count < 2 ? 0.0 : (count - 1) * rate / (last - first);
}

inline int32_t peak(const std::vector<int32_t>& v, size_t from = 0, size_t to = SIZE_MAX) {
    int32_t p = 0;
    for (size_t i = from; i < v.size() && i < to; i++) p = std::max(p, std::abs(v[i]));
    return p;
}
