// Replays timed YM2610 register streams on our chip and compares the output with a recorded
// reference rendering of each (a folder of NAME.stream files, each with its NAME.wav).
//
// A stream is plain text, one event a line:
//   CLOCK PORT REG VALUE   a register write at chip clock CLOCK (8 MHz), bank PORT, hex REG/VALUE
//   END CLOCK              the stream's length; the case makes END / 144 output frames
//   # key: value           metadata: `pitch: FROM TO` (the steady frames where the pitch is
//                          measured) and `chaotic: yes` (only the level is comparable)
//
// Each case gets three figures: the level difference (RMS of ours against the reference, means
// removed), the SNR at the best alignment within +-64 frames with the gain fixed at 1, and in
// tonal cases the pitch difference of the strongest spectral peak in cents.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct ym_stream_write {
    int64_t clock;
    uint8_t bank;
    uint8_t reg;
    uint8_t value;
};

struct ym_stream {
    std::string name;
    std::vector<ym_stream_write> writes;
    int64_t end_clock = -1;
    int64_t pitch_from = -1, pitch_to = -1;   // frames [from, to); -1 when not tonal
    bool chaotic = false;
};

// Parses a stream's text; false with a message in *error on a line it cannot read.
bool ym_parse_stream(const std::string& text, ym_stream& out, std::string* error);

// 16-bit stereo frames, left and right interleaved.
using ym_pcm = std::vector<int16_t>;

// The sample ROMs the ADPCM units read, laid end to end.
struct ym_sample_roms {
    std::vector<std::vector<uint8_t>> regions;
};

// Renders a stream on a freshly reset chip: the timers run by the host, every write applied
// before the frame its clock falls in, each frame mixed as the machine mixes (FM + ADPCM of a
// side plus the SSG, clamped to 16 bits).
ym_pcm ym_render_stream(const ym_stream& stream, const ym_sample_roms& roms);

struct ym_comparison {
    double level_db = 0;   // + when ours is louder
    double snr_db = 0;     // at the best lag
    int lag = 0;           // frames ours is late (+) or early (-)
    bool has_pitch = false;
    double pitch_cents = 0;
};

ym_comparison ym_compare(const ym_pcm& ours, const ym_pcm& ref, const ym_stream& stream);

// The pass marks: level within 0.5 dB, and the SNR at least 30 dB unless the case is chaotic.
constexpr double ym_level_mark_db = 0.5;
constexpr double ym_snr_mark_db = 30.0;
bool ym_case_passes(const ym_comparison& c, bool chaotic);

struct ym_case_result {
    std::string name;
    bool chaotic = false;
    ym_comparison figures;
    bool passed = false;
};

// Runs every NAME.stream of dir (in name order) whose name contains `filter`, printing one row
// per case and the closing "N passed, N failed" line to out. When write_dir is not empty our
// rendering of each case is written there as NAME.wav. False when the folder, a stream, its
// reference or the sample ROMs cannot be read (reported on out).
bool ym_run_reference(const std::string& dir, const std::string& rom_dir, const std::string& filter,
                      const std::string& write_dir, FILE* out,
                      std::vector<ym_case_result>& results);
