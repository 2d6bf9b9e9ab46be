| The system program: the machine's own start-up code, mapped at 0xC00000 (128 KB).
|
| Its vectors show on page 0 after every reset. It sets the machine up (interrupts masked,
| stack, system fix layer and sound ROM, backup RAM locked, palette bank 0), counts the boot,
| shows its own screen on the system fix layer for a moment (its name, the game's name from
| the game ROM's header, the boot count, the calendar time and a countdown), clears it, then switches page 0 to
| the game's vectors and starts the game from the game's own reset vector: the initial stack
| pointer at 0x000000 and the entry at 0x000004 of the game's ROM.

        .include "hw.inc"
        .include "video_hw.inc"

        .equ SYS_SCREEN_FRAMES, 90          | 1.5 seconds
        .equ GAME_NAME,         0x000100    | the game ROM's header: its name, NUL-padded
        .equ GAME_NAME_MAX,     28
        .equ LINE_240,          0xF800      | line counter at raster line 240 (vertical blank)
        .equ SYS_TEXT,          0x7FFF      | fix palette 0: code 1 letters, code 2 shadow
        .equ SYS_SHADOW,        0x0222
        .equ SYS_BACKDROP,      0x0004
        .equ BLANK_TILE,        0x0020

        .text
        .org 0
vectors:
        .long   0x10F300                | initial SSP
        .long   sys_reset               | initial PC
        .rept   23
        .long   sys_unexpected          | bus error .. spurious
        .endr
        .long   sys_level1              | 0x64: level 1 autovector
        .long   sys_level2              | 0x68
        .long   sys_level3              | 0x6C
        .rept   4
        .long   sys_unexpected
        .endr

        .org 0x80
        .ascii  "HALVORN SYSTEM PROGRAM 1.0"
        .even

        .org 0x400
sys_reset:
        move.w  #0x2700, sr
        lea     0x10F300, sp
        move.b  d0, IO_WATCHDOG
        move.b  d0, LATCH_SYS_FIX
        move.b  d0, LATCH_BACKUP_LOCK
        move.b  d0, LATCH_PALETTE_0
        move.w  #7, VIDEO_ACK           | drop every pending request
        addq.l  #1, SYS_BOOTS
        move.b  IO_SYSTEM, SYS_SYSTEM_IN
        lea     SYS_CLOCK, a0
        bsr     rtc_read_time
        move.w  #0x2000, sr             | a short while with interrupts on: the handlers
        move.w  #255, d1                | below serve what arrives
1:      dbra    d1, 1b
        move.w  #0x2700, sr
        move.b  d0, IO_WATCHDOG
        bsr     sys_screen
        move.w  #7, VIDEO_ACK           | the screen ran with interrupts masked
        move.b  d0, LATCH_GAME_VECTORS  | page 0 now shows the game's vectors
        movea.l 0x000000, sp
        movea.l 0x000004, a0
        jmp     (a0)

| Interrupts that arrive while the system's vectors are in place: acknowledge and return.
sys_level1:
        move.w  #4, VIDEO_ACK
        rte
sys_level2:
        move.w  #2, VIDEO_ACK
        rte
sys_level3:
        move.w  #1, VIDEO_ACK
        rte
sys_unexpected:
        rte

| The system's screen: shown with interrupts masked, timed by the line counter.
sys_screen:
        move.w  #SYS_TEXT, PALETTE + 2
        move.w  #SYS_SHADOW, PALETTE + 4
        move.w  #SYS_BACKDROP, PALETTE_BACKDROP
        moveq   #0, d2                  | palette 0
        lea     sys_texts, a1
1:      moveq   #0, d0
        move.b  (a1)+, d0               | column; 0xFF ends the list
        bmi.s   2f
        moveq   #0, d1
        move.b  (a1)+, d1
        movea.l a1, a0
        bsr     fix_print_at
        bsr     fix_put_string
        movea.l a0, a1
        bra.s   1b
2:      moveq   #12, d0
        moveq   #6, d1
        bsr     fix_print_at
        lea     GAME_NAME, a0
        moveq   #GAME_NAME_MAX - 1, d6
3:      moveq   #0, d5
        move.b  (a0)+, d5
        beq.s   4f
        bsr     fix_put_char
        dbra    d6, 3b
4:      moveq   #12, d0
        moveq   #8, d1
        bsr     fix_print_at
        move.l  SYS_BOOTS, d3
        moveq   #8, d4
        bsr     fix_put_hex
        moveq   #12, d0
        moveq   #12, d1
        bsr     fix_print_at
        lea     SYS_CLOCK, a0
        bsr     fix_put_time
        moveq   #SYS_SCREEN_FRAMES - 1, d7
5:      bsr     sys_wait_frame
        move.b  d0, IO_WATCHDOG
        moveq   #14, d0
        moveq   #10, d1
        bsr     fix_print_at
        moveq   #0, d3                  | frames left, in decimal
        move.w  d7, d3
        divu.w  #10, d3
        move.l  d3, d5
        swap    d5
        lsl.w   #4, d3
        or.w    d5, d3
        moveq   #2, d4
        bsr     fix_put_hex
        dbra    d7, 5b
        move.w  #1, VIDEO_MOD           | blank the fix map for the game
        move.w  #VRAM_FIX_MAP, VIDEO_ADDR
        move.w  #VRAM_FIX_MAP_WORDS - 1, d0
6:      move.w  #BLANK_TILE, VIDEO_DATA
        dbra    d0, 6b
        rts

| Returns when the beam next reaches raster line 240.
sys_wait_frame:
1:      move.w  VIDEO_LINE, d0
        cmpi.w  #LINE_240, d0
        bhs.s   1b                      | still in lines 240-255 of the frame before
2:      move.w  VIDEO_LINE, d0
        cmpi.w  #LINE_240, d0
        blo.s   2b
        rts

| column, row, text; a column of 0xFF ends the list.
sys_texts:
        .byte   7, 2
        .asciz  "HALVORN SYSTEM PROGRAM 1.0"
        .byte   5, 6
        .asciz  "GAME"
        .byte   5, 8
        .asciz  "BOOT"
        .byte   5, 10
        .asciz  "START IN      FRAMES"
        .byte   5, 12
        .asciz  "TIME"
        .byte   0xFF
        .even

        .include "calendar.inc"
        .include "fix_text.inc"
