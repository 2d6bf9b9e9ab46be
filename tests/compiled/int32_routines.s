| 32-bit multiply, divide and remainder for the 68000, which multiplies only 16 x 16 bits
| (mulu.w) and divides only 32 by 16 bits (divu.w, with a 16-bit quotient). The compiler calls
| these by name; arguments on the stack, the result in d0, d0-d1/a0-a1 free to use.

        .text
        .globl  __mulsi3, __udivsi3, __umodsi3, __divsi3, __modsi3

| __mulsi3(a, b): the low 32 bits of a * b. Of the four 16 x 16 products the high x high one
| lies wholly above bit 31, and of the two cross products only their low words count.
__mulsi3:
        move.w  4(sp), d0               | a high
        mulu.w  10(sp), d0              | x b low
        move.w  8(sp), d1               | b high
        mulu.w  6(sp), d1               | x a low
        add.w   d1, d0
        swap    d0
        clr.w   d0                      | cross products, shifted up 16
        move.w  6(sp), d1
        mulu.w  10(sp), d1              | a low x b low
        add.l   d1, d0
        rts

__udivsi3:
        move.l  4(sp), d0
        move.l  8(sp), d1
        bra.s   divide_unsigned

__umodsi3:
        move.l  4(sp), d0
        move.l  8(sp), d1
        bsr.s   divide_unsigned
        move.l  d1, d0
        rts

| Signed: divide the magnitudes; the quotient is negative when the signs differ, the
| remainder takes the dividend's sign. neg.l of $80000000 leaves $80000000, which is the
| right magnitude read unsigned.
__divsi3:
        move.l  d2, -(sp)
        move.l  8(sp), d0
        move.l  12(sp), d1
        move.l  d0, d2
        eor.l   d1, d2                  | bit 31: the quotient's sign
        bsr.s   divide_magnitudes
        tst.l   d2
        bpl.s   1f
        neg.l   d0
1:      move.l  (sp)+, d2
        rts

__modsi3:
        move.l  d2, -(sp)
        move.l  8(sp), d0
        move.l  12(sp), d1
        move.l  d0, d2                  | bit 31: the remainder's sign
        bsr.s   divide_magnitudes
        move.l  d1, d0
        tst.l   d2
        bpl.s   1f
        neg.l   d0
1:      move.l  (sp)+, d2
        rts

divide_magnitudes:
        tst.l   d0
        bpl.s   1f
        neg.l   d0
1:      tst.l   d1
        bpl.s   divide_unsigned
        neg.l   d1
        | falls through

| d0 / d1 unsigned: the quotient in d0, the remainder in d1. A zero divisor raises the
| 68000's zero-divide exception, as a divu would.
divide_unsigned:
        movem.l d2-d3, -(sp)
        cmp.l   #0xFFFF, d1
        bhi.s   long_divisor
        | A 16-bit divisor: two divu.w steps, high word then low word, the first remainder
        | carried into the second dividend (it is below the divisor, so no step overflows).
        move.l  d0, d2
        clr.w   d2
        swap    d2                      | 0 : high word
        divu.w  d1, d2                  | remainder : quotient high
        move.w  d2, d3
        move.w  d0, d2                  | remainder : low word
        divu.w  d1, d2                  | remainder : quotient low
        swap    d3
        move.w  d2, d3                  | quotient high : quotient low
        clr.w   d2
        swap    d2
        move.l  d3, d0
        move.l  d2, d1
        movem.l (sp)+, d2-d3
        rts
long_divisor:
        | Shift and subtract, one quotient bit per step: the dividend shifts out of d0 at the
        | top while the quotient shifts in at the bottom.
        move.l  d1, d3                  | divisor
        moveq   #0, d1                  | remainder
        moveq   #31, d2
1:      add.l   d0, d0
        addx.l  d1, d1
        bcs.s   2f                      | past 32 bits: certainly not below the divisor
        cmp.l   d3, d1
        bcs.s   3f
2:      sub.l   d3, d1
        addq.l  #1, d0
3:      dbra    d2, 1b
        movem.l (sp)+, d2-d3
        rts
