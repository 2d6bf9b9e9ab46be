| Start-up of the compiled-code corpus, at 0x000000 of the program ROM: the vectors, the
| header whose name the system program shows, and the entry the system program jumps to.
| The entry copies the initialised data to work RAM, clears the rest, runs every program with
| interrupts on and then idles, kicking the watchdog, between interrupts.

        .include "hw.inc"
        .include "vectors.inc"

        .equ CORPUS_RESULTS,  0x10E000      | marker, count, vertical blanks, results
        .equ CORPUS_MARKER,   CORPUS_RESULTS
        .equ CORPUS_VBLANKS,  CORPUS_RESULTS + 8
        .equ CORPUS_FAULT,    0x4641494C    | "FAIL": an exception no program should raise

        .section .startup, "ax"
        game_vectors __stack_top, corpus_start, corpus_level1, corpus_level2, corpus_level3, corpus_unexpected

        .org 0x100
        .ascii  "COMPILED CODE CORPUS"
        .byte   0
        .even

        .org 0x400
corpus_start:
        move.w  #0x2700, sr
        move.w  #7, VIDEO_ACK           | drop what the system program left pending
        move.b  d0, IO_WATCHDOG
        lea     __stack_top, sp
        lea     __data_load, a0         | initialised data: ROM to RAM, a word at a time
        lea     __data_start, a1
        lea     __data_end, a2
1:      cmpa.l  a2, a1
        bcc.s   2f
        move.w  (a0)+, (a1)+
        bra.s   1b
2:      lea     __bss_start, a1
        lea     __bss_end, a2
3:      cmpa.l  a2, a1
        bcc.s   4f
        clr.w   (a1)+
        bra.s   3b
4:      lea     CORPUS_RESULTS, a1      | the results' header: marker, count, vertical blanks
        clr.l   (a1)+
        clr.l   (a1)+
        clr.l   (a1)+
        move.w  #0x2000, sr             | the programs run with interrupts on
        jsr     corpus_main
corpus_idle:
        move.b  d0, IO_WATCHDOG
        stop    #0x2000
        bra.s   corpus_idle

| The vertical-blank handler kicks the watchdog too: a program may run for many frames.
corpus_level1:
        move.b  d0, IO_WATCHDOG
        addq.l  #1, CORPUS_VBLANKS
        move.w  #4, VIDEO_ACK
        rte
corpus_level2:
        move.w  #2, VIDEO_ACK
        rte
corpus_level3:
        move.w  #1, VIDEO_ACK
        rte

| Any other exception (a zero divide, an illegal instruction) ends the run with the marker
| saying so.
corpus_unexpected:
        move.w  #0x2700, sr
        lea     __stack_top, sp
        move.l  #CORPUS_FAULT, CORPUS_MARKER
        bra.s   corpus_idle
