| A guest instruction mix shaped like the main loop of a 1990s arcade game, for the
| interpreter benchmark. Linked at 0x000000 and run from `mix_start` with the stack in work
| RAM. Every pass of `mix_main` starts from the same data (the object table is copied in from
| ROM first), so each pass runs the same instructions for the same cycles; the pass counter
| at MIX_PASSES lets the benchmark turn cycles into instructions.
|
| What one pass does, as a game frame would:
|   copy_objects    ROM table -> RAM with move.l (a0)+,(a1)+ and dbf
|   update_objects  per object: velocity, gravity, bounds, flags (btst/bset/bclr), a jsr
|                   through a state table, an occasional mulu
|   build_sprites   sprite list from the objects: shifts, and/or, indexed table lookups
|   collide         nested loops with cmp/bcc, neg for distances, Scc
|   random_and_math a shift/eor random generator, divu, swap, ext
|   add_score       BCD score with abcd -(a0),-(a1)
|   clear_buffer    movem.l to -(a0) and clr.l (a0)+
|   read_inputs     input bits with btst/bchg/bclr/bset, edge detection with eor/and
|   draw_text       a string from ROM into a text-layer buffer, byte by byte
|   call_scripts    compiled-C style calls: arguments on the stack, link/unlk, movem

        .equ MIX_RAM,       0x100000
        .equ MIX_PASSES,    MIX_RAM+0x0000      | long: passes completed
        .equ MIX_RANDOM,    MIX_RAM+0x0004      | long: random generator state
        .equ MIX_HITS,      MIX_RAM+0x0008      | word: collisions found
        .equ MIX_QUOTIENT,  MIX_RAM+0x000A      | word
        .equ MIX_SCORE,     MIX_RAM+0x0010      | 4 BCD bytes
        .equ MIX_INPUT,     MIX_RAM+0x0014      | byte: current inputs, active high
        .equ MIX_INPUT_OLD, MIX_RAM+0x0015      | byte: the previous sample
        .equ MIX_PRESSED,   MIX_RAM+0x0016      | byte: newly pressed
        .equ MIX_FLIP,      MIX_RAM+0x0017      | byte
        .equ MIX_SUM,       MIX_RAM+0x0018      | long: sum of the script results
        .equ MIX_TEXT,      MIX_RAM+0x4000      | 40 x 2 bytes of text-layer words
        .equ MIX_OBJECTS,   MIX_RAM+0x1000      | NOBJ objects of OBJ_SIZE bytes
        .equ MIX_SPRITES,   MIX_RAM+0x2000      | NOBJ sprite entries of 8 bytes
        .equ MIX_BUFFER,    MIX_RAM+0x3000      | BUFFER_SIZE bytes cleared each pass
        .equ MIX_STACK,     MIX_RAM+0xF000

        .equ NOBJ,          24
        .equ OBJ_SIZE,      16
        .equ BUFFER_SIZE,   256

        | object record
        .equ OBJ_X,         0                   | word
        .equ OBJ_Y,         2                   | word
        .equ OBJ_VX,        4                   | word
        .equ OBJ_VY,        6                   | word
        .equ OBJ_FLAGS,     8                   | byte: bit 0 alive, bit 1 hit, bit 2 bounced
        .equ OBJ_STATE,     9                   | byte: 0-3, index into state_table
        .equ OBJ_TILE,      10                  | word
        .equ OBJ_TIMER,     12                  | word
        .equ OBJ_SPARE,     14                  | word

| The entry points of the mix's translation are its global symbols: the start, and the state
| routines, which only the jump through state_table reaches.
        .globl  mix_start, state_idle, state_walk, state_jump, state_fall

        .text
        .org 0
mix_start:
        lea     MIX_STACK, sp
        move.l  #0x2545F491, MIX_RANDOM
        clr.l   MIX_PASSES
        clr.l   MIX_SCORE
mix_main:
        move.l  #0x2545F491, MIX_RANDOM
        clr.w   MIX_HITS
        bsr     copy_objects
        bsr     update_objects
        bsr     build_sprites
        bsr     collide
        bsr     random_and_math
        bsr     add_score
        bsr     clear_buffer
        bsr     read_inputs
        bsr     draw_text
        bsr     call_scripts
        addq.l  #1, MIX_PASSES
        bra     mix_main

copy_objects:
        lea     object_rom(pc), a0
        lea     MIX_OBJECTS, a1
        move.w  #NOBJ*OBJ_SIZE/4-1, d0
1:      move.l  (a0)+, (a1)+
        dbf     d0, 1b
        rts

update_objects:
        movem.l d2-d4/a2-a3, -(sp)
        lea     MIX_OBJECTS, a2
        moveq   #NOBJ-1, d4
1:      btst    #0, OBJ_FLAGS(a2)
        beq.s   5f
        move.w  OBJ_VX(a2), d0
        add.w   d0, OBJ_X(a2)
        move.w  OBJ_VY(a2), d1
        addq.w  #1, d1                          | gravity
        move.w  d1, OBJ_VY(a2)
        add.w   d1, OBJ_Y(a2)
        move.w  OBJ_X(a2), d2
        cmpi.w  #320, d2
        bls.s   2f
        neg.w   OBJ_VX(a2)
        bset    #2, OBJ_FLAGS(a2)
2:      move.w  OBJ_Y(a2), d3
        cmp.w   #224, d3
        blt.s   3f
        move.w  #224, OBJ_Y(a2)
        neg.w   OBJ_VY(a2)
        asr.w   OBJ_VY(a2)                      | lose half the speed on the floor
3:      moveq   #0, d0
        move.b  OBJ_STATE(a2), d0
        add.w   d0, d0
        add.w   d0, d0
        movea.l state_table(pc,d0.w), a3
        jsr     (a3)
        subq.w  #1, OBJ_TIMER(a2)
        bne.s   4f
        bclr    #0, OBJ_FLAGS(a2)
4:      tst.b   OBJ_STATE(a2)
        bne.s   5f
        move.w  OBJ_TILE(a2), d0
        mulu    #3, d0
        move.w  d0, OBJ_SPARE(a2)
5:      lea     OBJ_SIZE(a2), a2
        dbf     d4, 1b
        movem.l (sp)+, d2-d4/a2-a3
        rts

state_table:
        .long   state_idle, state_walk, state_jump, state_fall

state_idle:
        addq.w  #1, OBJ_TILE(a2)
        rts
state_walk:
        move.w  OBJ_TILE(a2), d0
        andi.w  #7, d0
        addi.w  #0x40, d0
        move.w  d0, OBJ_TILE(a2)
        rts
state_jump:
        tst.w   OBJ_VY(a2)
        bmi.s   1f
        addq.b  #1, OBJ_STATE(a2)
1:      rts
state_fall:
        move.w  OBJ_Y(a2), d0
        sub.w   #200, d0
        bcs.s   1f
        clr.b   OBJ_STATE(a2)
1:      rts

build_sprites:
        move.l  a2, -(sp)
        lea     MIX_OBJECTS, a0
        lea     MIX_SPRITES, a1
        lea     palette_map(pc), a2
        moveq   #NOBJ-1, d7
        moveq   #0, d6
1:      move.w  OBJ_TILE(a0), d0
        lsl.w   #4, d0
        move.w  OBJ_X(a0), d1
        andi.w  #0x01FF, d1
        move.w  OBJ_Y(a0), d2
        asl.w   #7, d2
        or.w    d1, d2
        move.b  OBJ_STATE(a0), d6
        move.b  0(a2,d6.w), d3
        move.w  d0, (a1)+
        move.w  d2, (a1)+
        move.b  d3, (a1)+
        move.b  OBJ_FLAGS(a0), (a1)+
        move.w  d7, (a1)+
        adda.w  #OBJ_SIZE, a0
        dbf     d7, 1b
        movea.l (sp)+, a2
        rts

collide:
        lea     MIX_OBJECTS, a0
        moveq   #3, d7                          | the first four against all others
1:      lea     MIX_OBJECTS, a1
        moveq   #NOBJ-1, d6
        move.w  OBJ_X(a0), d4
        move.w  OBJ_Y(a0), d5
2:      cmpa.l  a0, a1
        beq.s   4f
        move.w  OBJ_X(a1), d0
        sub.w   d4, d0
        bpl.s   3f
        neg.w   d0
3:      cmp.w   #16, d0
        bhi.s   4f
        move.w  OBJ_Y(a1), d1
        sub.w   d5, d1
        bge.s   5f
        neg.w   d1
5:      cmp.w   #16, d1
        shi     d2                              | d2: $FF when too far apart
        tst.b   d2
        bne.s   4f
        addq.w  #1, MIX_HITS
        bset    #1, OBJ_FLAGS(a1)
4:      lea     OBJ_SIZE(a1), a1
        dbf     d6, 2b
        lea     OBJ_SIZE(a0), a0
        dbf     d7, 1b
        rts

random_and_math:
        move.l  MIX_RANDOM, d0
        moveq   #15, d3
1:      move.l  d0, d1
        lsl.l   #7, d1
        eor.l   d1, d0
        move.l  d0, d1
        lsr.l   #8, d1
        lsr.l   #1, d1
        eor.l   d1, d0
        move.l  d0, d1
        swap    d1
        ror.w   #3, d1
        eor.w   d1, d0
        dbf     d3, 1b
        move.l  d0, MIX_RANDOM
        andi.l  #0x0000FFFF, d0
        divu    #37, d0
        swap    d0
        ext.l   d0
        move.w  d0, MIX_QUOTIENT
        rts

add_score:
        lea     score_add+4(pc), a0
        lea     MIX_SCORE+4, a1
        move.w  #0, ccr
        moveq   #3, d0
1:      abcd    -(a0), -(a1)
        dbf     d0, 1b
        rts

clear_buffer:
        movem.l d2-d7, -(sp)
        moveq   #0, d0
        moveq   #0, d1
        moveq   #0, d2
        moveq   #0, d3
        moveq   #0, d4
        moveq   #0, d5
        moveq   #0, d6
        moveq   #0, d7
        lea     MIX_BUFFER+BUFFER_SIZE/2, a0
        movem.l d0-d7, -(a0)
        movem.l d0-d7, -(a0)
        movem.l d0-d7, -(a0)
        movem.l d0-d7, -(a0)
        lea     MIX_BUFFER+BUFFER_SIZE/2, a0
        moveq   #BUFFER_SIZE/2/4-1, d1
1:      clr.l   (a0)+
        dbf     d1, 1b
        movem.l (sp)+, d2-d7
        rts

read_inputs:
        lea     input_samples(pc), a1
        clr.b   MIX_INPUT_OLD
        lea     MIX_FLIP, a0
        moveq   #3, d2                          | four samples, as polled over four frames
1:      move.b  (a1)+, d0
        move.b  d0, MIX_INPUT
        move.b  MIX_INPUT_OLD, d1
        eor.b   d0, d1
        and.b   d0, d1
        move.b  d1, MIX_PRESSED
        move.b  d0, MIX_INPUT_OLD
        btst    #0, d1
        beq.s   2f
        bchg    #0, (a0)
2:      btst    #1, MIX_INPUT
        beq.s   3f
        bset    #1, (a0)
        bra.s   4f
3:      bclr    #1, (a0)
4:      dbf     d2, 1b
        rts

draw_text:
        lea     message(pc), a0
        lea     MIX_TEXT, a1
        move.w  #0x1000, d1                     | palette 1
1:      moveq   #0, d0
        move.b  (a0)+, d0
        beq.s   2f
        or.w    d1, d0
        move.w  d0, (a1)+
        bra.s   1b
2:      rts

| int script(int kind, int value): what a compiler of the time makes of a small function.
script:
        link    a6, #-4
        movem.l d2-d3, -(sp)
        move.l  8(a6), d2
        move.l  12(a6), d3
        move.l  d3, -4(a6)
        cmpi.l  #2, d2
        bgt.s   1f
        add.l   d3, d3
        bra.s   2f
1:      sub.l   d2, d3
2:      move.l  d3, d0
        add.l   -4(a6), d0
        movem.l (sp)+, d2-d3
        unlk    a6
        rts

call_scripts:
        move.l  a2, -(sp)
        lea     MIX_OBJECTS, a2
        clr.l   MIX_SUM
        moveq   #5, d7
1:      moveq   #0, d0
        move.w  OBJ_TIMER(a2), d0
        move.l  d0, -(sp)
        moveq   #0, d0
        move.b  OBJ_STATE(a2), d0
        move.l  d0, -(sp)
        jsr     script
        addq.l  #8, sp
        add.l   d0, MIX_SUM
        lea     OBJ_SIZE(a2), a2
        dbf     d7, 1b
        movea.l (sp)+, a2
        rts

        .even
score_add:
        .byte   0x00, 0x00, 0x01, 0x50
palette_map:
        .byte   0x10, 0x21, 0x32, 0x43
input_samples:
        .byte   0x00, 0x01, 0x03, 0x02
message:
        .asciz  "PLAYER 1  INSERT COIN"
        .even
| The objects as each pass starts them: x, y, vx, vy, flags, state, tile, timer, spare.
object_rom:
        .irp    n, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23
        .word   (\n*37) % 330, (\n*53) % 230, (\n % 5) - 2, (\n % 7) - 3
        .byte   1 - (\n / 20), \n % 4
        .word   \n * 3, 2 + (\n % 9), 0
        .endr
