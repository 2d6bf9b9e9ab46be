| The demo game: the program ROM image, 1 MB fixed at 0x000000 and four 1 MB banks behind
| the window at 0x200000. The build stores every 16-bit word of it byte-swapped in the files.

        .include "hw.inc"
        .include "vectors.inc"

        .text
        .org 0
        game_vectors 0x10F000, game_start, game_level1, game_level2, game_level3, game_unexpected

        .org 0x100
        .ascii  "STEELWIND CLASH DEMO"
        .even

        .org 0x400
game_start:
        move.w  #0x2700, sr
        move.w  #7, VIDEO_ACK

| Work RAM check: fill 0x100000-0x10EFFF with a pattern, read it back.
ram_check:
        lea     WORK_RAM, a0
        move.w  #(0xF000 / 4) - 1, d1
        move.l  #0x12345678, d0
1:      move.l  d0, (a0)+
        rol.l   #1, d0
        dbra    d1, 1b
        move.b  d0, IO_WATCHDOG
        lea     WORK_RAM, a0
        move.w  #(0xF000 / 4) - 1, d1
        move.l  #0x12345678, d0
2:      cmp.l   (a0)+, d0
        bne.s   ram_bad
        rol.l   #1, d0
        dbra    d1, 2b
        move.l  #0x600DC0DE, SYS_RESULT
        bra.s   main_loop
ram_bad:
        move.l  #0xBAD0BAD0, SYS_RESULT

main_loop:
        bsr     io_demo_init
        bsr     sound_demo_init
        jsr     demo_init
        move.w  #0x2000, sr             | interrupts on
1:      move.b  d0, IO_WATCHDOG
        addq.l  #1, SYS_COUNTER
        bsr     io_demo_frame
        bsr     sound_demo_frame
        jsr     demo_frame
        stop    #0x2000                 | wait for the next interrupt
        bra.s   1b

game_level1:
        addq.l  #1, SYS_VBLANKS
        move.w  #4, VIDEO_ACK
        rte
game_level2:
        jsr     demo_raster
        move.w  #2, VIDEO_ACK
        rte
game_level3:
        move.w  #1, VIDEO_ACK
        rte
game_unexpected:
        rte

        .include "io_demo.inc"
        .include "sound_demo.inc"
        .include "video_demo.inc"
