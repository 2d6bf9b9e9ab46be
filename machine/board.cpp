// The board's start-up in order and its end.
#include "machine/board.h"

#include "core/bus.h"
#include "machine/io_ports.h"
#include "machine/memory_map.h"
#include "sound/sound.h"
#include "video/video.h"

// Passes the ROM pointers and sizes on as they stand, with no copy or check here. bus_init comes
// first because machine_map_devices needs the bus already set up.
void machine_start(const board_roms& r) {
    machine_config config = {};
    config.program_rom = r.program;
    config.program_rom_size = r.program_size;
    config.system_rom = r.system;
    config.system_rom_size = r.system_size;
    config.has_backup_ram = 1;
    config.bank_register_address = r.bank_register_address;
    bus_init(&config);
    machine_map_devices();
    // The 1 is the system bit, read back as bit 7 at even $380000.
    io_init(1);
    video_init(r.sprites, r.sprite_size, r.fix, r.fix_size, r.system_fix, r.system_fix_size,
               r.line_table, r.line_table_size, r.fix_bank_type);
    sound_init(r.sound, r.sound_size, r.system_sound, r.system_sound_size, r.samples,
               r.sample_sizes, r.sample_count);
}

void machine_stop() { video_free(); }
