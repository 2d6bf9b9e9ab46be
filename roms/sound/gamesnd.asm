; The game's sound program, "swc12-snd.bin": the shared driver with the game's three tunes.
DRIVER_ID:      equ 0x47                ; 'G'
TUNE_COUNT:     equ 3

        include 'driver.inc'

tune_table:
        dw      theme, fanfare, bassline

; ---- the music bank: ROM $18000, seen at $8000 through the 16 KB window --------------------
        seek    0x18010
        org     0x8010
theme:                                  ; tune 0: a melody over a walking bass
        dw      theme_lead, theme_bass
theme_lead:
        db      64, 8, 67, 8, 69, 8, 71, 8, 72, 16, 71, 8, 69, 8
        db      67, 8, 64, 8, 62, 8, 64, 8, 60, 24, NOTE_REST, 8
        db      NOTE_END
theme_bass:
        db      40, 16, 43, 16, 45, 16, 47, 16, 48, 16, 45, 16
        db      43, 16, 36, 32, NOTE_END
fanfare:                                ; tune 1: a rising arpeggio
        dw      fanfare_lead, fanfare_bass
fanfare_lead:
        db      60, 4, 64, 4, 67, 4, 72, 4, 76, 4, 79, 4, 84, 16, NOTE_END
fanfare_bass:
        db      36, 16, 43, 24, NOTE_END
bassline:                               ; tune 2: bass alone, the lead track rests
        dw      bassline_lead, bassline_bass
bassline_lead:
        db      NOTE_REST, 64, NOTE_END
bassline_bass:
        db      33, 8, 33, 8, 45, 8, 33, 8, 31, 8, 31, 8, 43, 8, 31, 8, NOTE_END
