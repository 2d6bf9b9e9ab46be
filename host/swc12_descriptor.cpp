// Steelwind Clash: a 1 MB fixed program part and four 1 MB banks, three sprite ROM pairs.
#include "host/game_descriptor.h"

const game_descriptor swc12_descriptor = {
    .short_name = "swc12",
    .title = "Steelwind Clash",
    .program_rom_size = 0x500000,
    .program_layout =
        {
            // file               src  dst       length    swap16
            {"swc12-prog1.bin", 0, 0x000000, 0x100000, 1},
            {"swc12-prog2.bin", 0, 0x100000, 0x400000, 1},
        },
    .sprite_rom_size = 0x2800000,
    .sprite_files = {"swc12-spr1.bin", "swc12-spr2.bin", "swc12-spr3.bin", "swc12-spr4.bin",
                     "swc12-spr5.bin", "swc12-spr6.bin"},
    .fix_rom_file = "swc12-text.bin",
    .sound_rom_file = "swc12-snd.bin",
    .sample_rom_files = {"swc12-pcm1.bin", "swc12-pcm2.bin", "swc12-pcm3.bin"},
    .fix_bank_type = 0,
    .bank_register_address = 0,
};
