; The system's sound program, "syssnd.bin": the shared driver with the start-up jingle.
DRIVER_ID:      equ 0x53                ; 'S'
TUNE_COUNT:     equ 1

        include 'driver.inc'

tune_table:
        dw      jingle

; ---- the music bank: ROM $18000, seen at $8000 through the 16 KB window --------------------
        seek    0x18010
        org     0x8010
jingle:
        dw      jingle_lead, jingle_bass
jingle_lead:                            ; C5 E5 G5 C6, held
        db      72, 6, 76, 6, 79, 6, 84, 24, NOTE_REST, 6, NOTE_END
jingle_bass:
        db      48, 24, 55, 24, NOTE_END
