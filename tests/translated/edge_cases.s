| Guest code for the translated-routine tests: each case at its own address, translated at
| build time (halvorn_translate --program) and run by tests/translated/test_routine_contract.cpp.
| Exits go to EXIT, a jump of 12 cycles that the tests take off where they count.

        .equ EXIT, 0x8000
        .equ RAM, 0x100000

        .org 0x10
        .long 0x9004            | 4  illegal instruction
        .long 0x9005            | 5  zero divide
        .long 0x9006            | 6  CHK
        .org 0x28
        .long 0x900A            | 10 line 1010
        .long 0x900B            | 11 line 1111
        .org 0xAC
        .long 0x902B            | 43 TRAP #11

| Two entries: $1000, and $1006 where the call returns.
        .org 0x1000
        moveq   #1, d0
        bsr.w   callee
        moveq   #2, d1
        jmp     EXIT

| A counted loop.
        .org 0x1100
counted: addq.w #1, d0
        dbf     d7, counted
        rts

| An idle loop: a branch to itself.
        .org 0x1200
        bra.s   .

| Jumps and calls through registers, returns.
        .org 0x1300
        jmp     (a0)
        .org 0x1400
        bsr.w   callee
        .org 0x1500
        rte
        .org 0x1600
        move.w  #0x2000, sr
        nop
        .org 0x1610
        ori.w   #0x0700, sr
        .org 0x1620
        andi.w  #0xF8FF, sr
        .org 0x1700
        move.w  d0, ccr
        nop
        jmp     EXIT

| Exceptions (the word after the BRA.W is no instruction: the branch costs 10).
        .org 0x1800
        .word   0xF5C0          | line 1111 (one the interpreter charges 4 for)
        .org 0x1900
        bra.w   1f
1:      .word   0x4E7B          | no 68000 instruction
        .org 0x1A00
        divu.w  (a5), d4
        .org 0x1B00
        chk.w   4(a2), d1
        .org 0x1C00
        trap    #11

| A jump table through a sign-extended index word.
        .org 0x1D00
        add.w   d0, d0
        jmp     0(pc, d0.w)

| Accesses: an odd word address, a long across two pages.
        .org 0x1E00
        move.w  (RAM + 1).l, d0
        move.l  (RAM + 0xFFFE).l, d1
        jmp     EXIT

| Costs the translation fixes (each then jumps to EXIT).
        .org 0x2000
        smi     d0
        btst    #3, 8(a5)
        jmp     EXIT
        .org 0x2020
        addq.w  #4, a4
        jmp     EXIT
        .org 0x2040
        subq.w  #5, a6
        jmp     EXIT
        .org 0x2060
        tas     -(a2)
        jmp     EXIT
        .org 0x2080
        muls.w  (0x0500).w, d7
        jmp     EXIT
        .org 0x20A0
        divu.w  2(a0), d5
        jmp     EXIT
        .org 0x20C0
1:      dbeq    d6, 1b
        jmp     EXIT
        .org 0x20E0
        andi.l  #0x00FF00FF, d3
        jmp     EXIT
        .org 0x2100
        lsl.w   d2, d3
        jmp     EXIT
        .org 0x2120
        beq.w   1f
        nop
1:      jmp     EXIT

| A loop whose compare's flags are overwritten before anything reads them.
        .org 0x2200
1:      cmpi.w  #6, d5
        addq.b  #4, d1
        bra.s   1b

| One counter run whose second instruction kicks the watchdog through the I/O port, which has
| no page: the port sees the MOVEQ and the MOVE.B (4 + 16), not the NOPs after them.
        .org 0x2300
        moveq   #1, d0
        move.b  d0, 0x300001
        nop
        nop
        jmp     EXIT

| A subroutine the calls go to (never run: the call leaves the routine).
        .org 0x7000
callee: rts
