// The run from start to end: ROM loading, the start-up of every subsystem, the frames, shutdown.
#include "host/runtime.h"

#include <cstdio>
#include <cstdlib>

#include "core/bus.h"
#include "core/cpu_state.h"
#include "core/exec.h"
#include "host/crash_report.h"
#include "host/frontend.h"
#include "host/input_script.h"
#include "host/options.h"
#include "host/rom_loader.h"
#include "machine/board.h"
#include "machine/frame_loop.h"
#include "platform/os/os.h"
#include "sound/sound.h"
#include "translated/fingerprint.h"
#include "video/video.h"

// Carries one session from the command line to the exit status. Options and the input script come
// first, then the ROM files are loaded, handed to the board and followed by the execution engine
// and the frontend; only then is the machine reset and the frame loop entered. Each start-up step
// returns a status, and a nonzero one ends the run before the next step: 2 for the options, 1 for
// the later ones. Once the loop has been entered, the exit status comes from the shutdown step.
static stereo_frame audio_out_buffer[audio_out_frames];

int runtime_load_roms(const runtime_options& o, const game_descriptor* game, loaded_roms* r) {
    // Each of these loads is tried before the results are tested, so one start prints a message
    // for each file that fails, not just the first.
    r->program = load_program_rom(o.rom_path, game);
    r->system = read_rom_file(o.bios_path, o.bios_file, &r->system_size);
    r->system_fix = read_rom_file(o.bios_path, "systext.bin", &r->system_fix_size);
    r->system_sound = read_rom_file(o.bios_path, "syssnd.bin", &r->system_sound_size);
    r->line_table = read_rom_file(o.bios_path, "syszoom.bin", &r->line_table_size);
    r->sprites = load_sprite_roms(o.rom_path, game);
    r->fix = read_rom_file(o.rom_path, game->fix_rom_file, &r->fix_size);
    r->sound = read_rom_file(o.rom_path, game->sound_rom_file, &r->sound_size);
    if (!r->program || !r->system || !r->system_fix || !r->system_sound || !r->line_table ||
        !r->sprites || !r->fix || !r->sound) {
        fprintf(stderr, "error: missing ROM files; see docs/running.md for the expected set\n");
        return 1;
    }
    if (r->system_size < system_rom_span) {
        fprintf(stderr, "error: %s is not a 128 KB system ROM\n", o.bios_file);
        return 1;
    }
    // Needs the size check above, since it touches system_rom_span bytes; whatever a larger file
    // holds beyond them keeps its order. The fingerprint check in runtime_start_machine sees the
    // ROM in this swapped form, so the expected value has to be made from the same form.
    swap_bytes16(r->system, system_rom_span);
    r->sample_count = 0;
    // A game may name no sample files and starts with a count of 0, but a file that is named must
    // load.
    for (int i = 0; i < max_sample_roms && game->sample_rom_files[i]; i++) {
        r->samples[i] = read_rom_file(o.rom_path, game->sample_rom_files[i], &r->sample_sizes[i]);
        if (!r->samples[i]) return 1;
        r->sample_count++;
    }
    return 0;
}

static uint64_t expected_fingerprint;

void runtime_expect_fingerprint(uint64_t fingerprint) { expected_fingerprint = fingerprint; }

int runtime_start_machine(const runtime_options& o, const game_descriptor* game, loaded_roms* r,
                          const entry_point* table, uint64_t count) {
    board_roms b = {};
    b.program = r->program;
    b.program_size = game->program_rom_size;
    b.system = r->system;
    b.system_size = r->system_size;
    b.bank_register_address = game->bank_register_address;
    b.sprites = r->sprites;
    b.sprite_size = game->sprite_rom_size;
    b.fix = r->fix;
    b.fix_size = r->fix_size;
    b.system_fix = r->system_fix;
    b.system_fix_size = r->system_fix_size;
    b.line_table = r->line_table;
    b.line_table_size = r->line_table_size;
    b.fix_bank_type = int(game->fix_bank_type);
    b.sound = r->sound;
    b.sound_size = r->sound_size;
    b.system_sound = r->system_sound;
    b.system_sound_size = r->system_sound_size;
    b.samples = r->samples;
    b.sample_sizes = r->sample_sizes;
    b.sample_count = r->sample_count;
    machine_start(b);
    // Video keeps its own copies of the sprites.
    free(r->sprites);
    // Cleared so that the record does not keep a pointer to freed memory.
    r->sprites = nullptr;
    // Routines made from other ROM bytes would run code that is not there: none of them runs.
    if (count > 0 && expected_fingerprint != 0 &&
        translation_fingerprint(r->program, game->program_rom_size, r->system, r->system_size) !=
            expected_fingerprint) {
        fprintf(stderr, "warning: the translated routines were made from other ROMs than these; "
                        "running interpreter only\n");
        // A count of 0 also turns interp_only on below, and the start line then reports 0 entry
        // points.
        count = 0;
    }
    int interp_only = o.interp || count == 0;
    exec_init(table, count, interp_only);
    exec_set_verify(o.verify);
    if (frontend_init(game->title, o.scale, o.fullscreen, o.headless, o.record_path) != 0) return 1;
    if (o.mute) frontend_mute();
    if (o.wav_path && wav_open(o.wav_path) != 0) return 1;
    fprintf(stderr, "[halvorn] %s: %zu recompiled entry points%s\n", game->short_name,
            size_t(count), interp_only ? ", interpreter only" : "");
    return 0;
}

static void write_screenshots(const runtime_options& o, int frame) {
    for (int i = 0; i < o.screenshot_count; i++) {
        const screenshot_request& s = o.screenshots[i];
        // No early exit after a match: several requests may name the same frame, and each gets its
        // own file.
        if (s.frame != frame) continue;
        if (write_png(s.file, frame_buffer, screen_width, screen_height) != 0)
            fprintf(stderr, "error: cannot write %s\n", s.file);
        else fprintf(stderr, "[halvorn] frame %ld -> %s\n", long(frame), s.file);
    }
}

// Screenshots of frames the run never reached are not silently forgotten.
static void warn_screenshots_not_taken(const runtime_options& o, int frames_run) {
    for (int i = 0; i < o.screenshot_count; i++) {
        const screenshot_request& s = o.screenshots[i];
        // Frames count from 0, so a run of 10 frames covers 0 to 9 and a request for frame 10 is
        // reported here, as is a negative one.
        if (s.frame >= 0 && s.frame < frames_run) continue;
        fprintf(stderr,
                "warning: frame %d was never reached (the run ended after %d frames); "
                "%s not written\n",
                s.frame, frames_run, s.file);
    }
}

// The frame loop; the number of frames run. A stop signal ends it once the current frame is
// done, a WAV file that can no longer be written right after that frame.
static int runtime_run_frames(const runtime_options& o) {
    int j = 0;
    // A limit of 0 runs no frame at all. The stop signal is tested between frames, so a frame that
    // has begun is finished.
    while ((o.frames < 0 || j < o.frames) && !os_stop_signal()) {
        input_state inputs = {};
        // Shows the picture of the previous frame and collects the input for the next one. At j ==
        // 0 nothing has been drawn yet, so no picture is passed.
        if (!frontend_frame(j == 0 ? nullptr : frame_buffer, &inputs)) break;
        // After the frontend has filled the inputs and before the frame uses them, so the script
        // acts on top of the live controls.
        input_script_apply(j, &inputs);
        run_frame(&inputs);
        sound_run();
        // Taken after sound_run, with room for audio_out_frames stereo frames; n is the number
        // handed on to the frontend.
        size_t n = sound_take_samples(audio_out_buffer, audio_out_frames);
        frontend_audio(audio_out_buffer, n);
        write_screenshots(o, j);
        j++;
        // Tested after the count went up, so the frame during which the WAV file failed is
        // included in the total.
        if (frontend.wav_failed) break;
    }
    if (int sig = os_stop_signal())
        fprintf(stderr, "[halvorn] stopped by signal %d after %d frames\n", sig, j);
    return j;
}

// The end of every run, a stopped one too: the end lines, the miss list, the outputs closed.
// The exit status: 128 + the signal for a stopped run, 1 when an output was not written whole.
static int runtime_shutdown(const runtime_options& o, int frames_run) {
    input_state last = {};
    // The loop shows a frame only at the start of the next one, so the last picture needs this
    // extra call. The input it collects is dropped.
    frontend_frame(frame_buffer, &last);
    warn_screenshots_not_taken(o, frames_run);
    exec_report();
    int failed = 0;
    // A failed miss list does not skip the closing of the other outputs; either failure sets the
    // status to 1.
    if (o.dump_misses_path && dump_misses(o.dump_misses_path) != 0) failed = 1;
    if (frontend_close() != 0) failed = 1;
    machine_stop();
    // The signal outranks a failed output: signal 2 gives 130 whether or not the files were
    // written.
    if (int sig = os_stop_signal()) return 128 + sig;
    return failed;
}

int runtime_main(int argc, char** argv, const game_descriptor* game, const entry_point* table,
                 uint64_t count) {
    install_crash_report();
    os_install_stop_handler();
    static runtime_options options;
    runtime_options& o = options;
    if (parse_options(argc, argv, &o) != 0) return 2;
    if (o.input_path && load_input_script(o.input_path) != 0) return 1;

    static loaded_roms roms;
    if (int status = runtime_load_roms(o, game, &roms)) return status;
    if (int status = runtime_start_machine(o, game, &roms, table, count)) return status;

    // Both counters are set before machine_reset, so the reset already runs against cycle 0.
    cpu.cycles = 0;
    frame_start = 0;
    machine_reset();
    int frames_run = runtime_run_frames(o);
    return runtime_shutdown(o, frames_run);
}
