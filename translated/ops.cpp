// The instruction helpers shared by every generated unit: the 32-bit guest accesses, BCD
// arithmetic, signed division and the shift and rotate forms that routines call by name.
#include "translated/ops.h"

// The bus's own 32-bit accesses are exactly these: high word first, each half in its own page.
uint32_t op_read32(uint32_t ea) { return mem_read32(ea); }
void op_write32(uint32_t ea, uint32_t v) { mem_write32(ea, v); }

// BCD: destination + source + X and destination - source - X in binary, then corrected
// digit by digit as the processor does, digits above 9 included. N is bit 7 of the result
// and Z is only ever cleared. ABCD's V equals N; SBCD's is N unless the low digit borrowed.
uint32_t op_abcd(uint32_t s, uint32_t d) {
    s &= 0xFF;
    d &= 0xFF;
    uint32_t res = s + d + cpu.flag_x;
    if ((s & 0x0F) + (d & 0x0F) + cpu.flag_x > 9) res += 0x06;
    bool carry = res > 0x9F;
    if (carry) res += 0x60;
    cpu.flag_x = cpu.flag_c = carry;
    cpu.flag_n = cpu.flag_v = (res >> 7) & 1;
    if (res & 0xFF) cpu.flag_z = 0;
    return res & 0xFF;
}

namespace {

// d - s - X with the decimal corrections; NEGATE selects NBCD's V (bit 7 turned on by the
// correction) over SBCD's.
template <bool NEGATE> uint32_t bcd_subtract(uint32_t s, uint32_t d) {
    s &= 0xFF;
    d &= 0xFF;
    uint32_t binary = d - s - cpu.flag_x;
    uint32_t res = binary;
    bool low_borrow = (d & 0x0F) < (s & 0x0F) + cpu.flag_x;
    if (low_borrow) res -= 0x06;
    if (binary & 0x100) res -= 0x60;
    bool borrow = ((binary | res) & 0x100) != 0;
    cpu.flag_x = cpu.flag_c = borrow;
    cpu.flag_n = (res >> 7) & 1;
    if (NEGATE) cpu.flag_v = ((binary & ~res) >> 7) & 1;
    else cpu.flag_v = low_borrow ? 0 : cpu.flag_n;
    if (res & 0xFF) cpu.flag_z = 0;
    return res & 0xFF;
}

}   // namespace

uint32_t op_sbcd(uint32_t s, uint32_t d) { return bcd_subtract<false>(s, d); }
uint32_t op_nbcd(uint32_t d) { return bcd_subtract<true>(d, 0); }

// DIVS.W: signed 32 by 16, the quotient truncated toward zero, the remainder with the
// dividend's sign. C is cleared in every case, the zero divisor included; a quotient outside
// a word (also $80000000 by -1) sets V and keeps the register, N and Z.
bool op_divs_w(uint32_t divisor, uint32_t* d) {
    tr_flags f = tr_load_flags();
    bool nonzero = tr_divs_w(f, divisor, *d);
    tr_store_flags(f);
    return nonzero;
}

namespace {

// The shift and rotate helpers work on the flags as cpu holds them.
template <int KIND, bool LEFT, int S> uint32_t shift_helper(uint32_t v, uint32_t count) {
    tr_flags f = tr_load_flags();
    uint32_t r = tr_shift<KIND, LEFT, S>(f, v, count);
    tr_store_flags(f);
    return r;
}

}   // namespace

uint32_t op_lsl_w(uint32_t v, uint32_t count) { return shift_helper<tr_ls, true, 2>(v, count); }
uint32_t op_lsr_w(uint32_t v, uint32_t count) { return shift_helper<tr_ls, false, 2>(v, count); }
uint32_t op_ror_w(uint32_t v, uint32_t count) { return shift_helper<tr_ro, false, 2>(v, count); }
uint32_t op_roxl_b(uint32_t v, uint32_t count) { return shift_helper<tr_rox, true, 1>(v, count); }
uint32_t op_roxr_b(uint32_t v, uint32_t count) { return shift_helper<tr_rox, false, 1>(v, count); }
uint32_t op_roxl_w(uint32_t v, uint32_t count) { return shift_helper<tr_rox, true, 2>(v, count); }
uint32_t op_roxr_w(uint32_t v, uint32_t count) { return shift_helper<tr_rox, false, 2>(v, count); }
uint32_t op_asr_l(uint32_t v, uint32_t count) { return shift_helper<tr_as, false, 4>(v, count); }
uint32_t op_asl_b(uint32_t v, uint32_t count) { return shift_helper<tr_as, true, 1>(v, count); }
