| The system program: the machine's own start-up code, mapped at 0xC00000 (128 KB).
|
| Its vectors show on page 0 after every reset. It sets the machine up (interrupts masked,
| stack, system fix layer and sound ROM, backup RAM locked, palette bank 0), counts the boot,
| then switches page 0 to the game's vectors and starts the game from the game's own reset
| vector: the initial stack pointer at 0x000000 and the entry at 0x000004 of the game's ROM.

        .include "hw.inc"

        .text
        .org 0
vectors:
        .long   0x10F300                | initial SSP
        .long   sys_reset               | initial PC
        .rept   22
        .long   sys_unexpected          | bus error .. spurious
        .endr
        .long   sys_level1              | 0x64: level 1 autovector
        .long   sys_level2              | 0x68
        .long   sys_level3              | 0x6C
        .rept   5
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

        .include "calendar.inc"
