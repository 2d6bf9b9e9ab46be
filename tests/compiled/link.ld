/* The corpus's memory: code and constants in the program ROM from $000000, data and the
   stack in the game's part of work RAM. $10E000 holds the results block; the stack grows
   down from $10F000 (the system program keeps $10F000 up). */
MEMORY {
    rom (rx) : ORIGIN = 0x000000, LENGTH = 0x100000
    ram (rw) : ORIGIN = 0x100000, LENGTH = 0xE000
}

__stack_top = 0x10F000;

SECTIONS {
    .text : {
        KEEP(*(.startup))
        *(.text .text.*)
        . = ALIGN(2);
    } > rom
    .rodata : ALIGN(2) {
        *(.rodata .rodata.*)
        . = ALIGN(2);
    } > rom
    .data : ALIGN(2) {
        __data_start = .;
        *(.data .data.*)
        . = ALIGN(2);
        __data_end = .;
    } > ram AT > rom
    __data_load = LOADADDR(.data);
    .bss (NOLOAD) : ALIGN(2) {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        . = ALIGN(2);
        __bss_end = .;
    } > ram
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) }
}
