// The reference replay: stream parsing, rendering on our chip, WAV files and the measures.
#include "tests/ym_reference/ym_reference_runner.h"

#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/ym2610/ym2610.h"

namespace {

// Streams count time in chip clocks, while the rendering and the measures count frames; this ratio
// links them, so an END clock of 1440 makes 10 frames.
constexpr int64_t frame_clocks = 144;     // chip clocks per output frame
constexpr uint32_t channel_mask = 0x36;   // the four FM channels on the die
// The comparison tries every shift from -64 to +64 frames, 129 alignments in all.
constexpr int max_lag = 64;
constexpr double frame_rate = 8000000.0 / 144.0;
// The upper bound stays below half of frame_rate (about 27778 Hz), the highest frequency the
// spectrum can show.
constexpr double pitch_low_hz = 15.0, pitch_high_hz = 27000.0;
constexpr uint32_t rom_names = 3;
// The order matters twice: the files are loaded in this order and so form the chip's sample
// address space, and check_sample_roms pairs each name with the region of the same index.
const char* const sample_rom_files[rom_names] = {"swc12-pcm1.bin", "swc12-pcm2.bin",
                                                 "swc12-pcm3.bin"};

// ---------------------------------------------------------------------------------------------
// The host the chip sits on: the sample ROMs end to end, and the two timers, each expiring the
// asked number of clocks after the moment that armed it.

struct replay_host : ymfm_interface {
    // Borrowed from the caller; it must be set before the chip reads a sample and must outlive the
    // replay.
    const ym_sample_roms* roms = nullptr;
    // Clock of the event being applied. The render loop sets it before each register write and
    // timer expiry, because ymfm_set_timer measures durations from it.
    int64_t now = 0;
    // Absolute chip clocks, with -1 for a timer that is not armed.
    int64_t expiry[2] = {-1, -1};

    // A negative duration disarms the timer. With now at 1000, a duration of 1152 sets the expiry
    // to 2152.
    void ymfm_set_timer(uint32_t tnum, int32_t duration) override {
        if (tnum < 2) expiry[tnum] = duration < 0 ? -1 : now + duration;
    }
    uint8_t ymfm_external_read(access_class type, uint32_t address) override {
        if (type != ACCESS_ADPCM_A && type != ACCESS_ADPCM_B) return 0;
        // Each region that ends before the address takes its size off, leaving an offset into the
        // next one. If the first held 0x1000 bytes, address 0x1010 would read byte 0x10 of the
        // second. Past the last region the read gives 0.
        for (const std::vector<uint8_t>& r : roms->regions) {
            if (address < r.size()) return r[address];
            address -= (uint32_t)r.size();
        }
        return 0;
    }
    // The timer that expires first before `limit` (inclusive when `inclusive`), or -1.
    int next_timer(int64_t limit, bool inclusive) const {
        int best = -1;
        for (int t = 0; t < 2; t++) {
            if (expiry[t] < 0) continue;
            if (inclusive ? expiry[t] > limit : expiry[t] >= limit) continue;
            // The strict comparison lets timer 0 go first when both expire on the same clock.
            if (best < 0 || expiry[t] < expiry[best]) best = t;
        }
        return best;
    }
};

// ---------------------------------------------------------------------------------------------
// Measures.

std::vector<double> without_mean(const ym_pcm& pcm, int side) {
    size_t n = pcm.size() / 2;
    std::vector<double> v(n);
    double mean = 0;
    // Sums while it copies one side, so the mean needs no second pass over the samples.
    for (size_t i = 0; i < n; i++) mean += v[i] = pcm[2 * i + side];
    // Empty input skips the division and returns an empty vector.
    if (n) mean /= (double)n;
    for (double& x : v) x -= mean;
    return v;
}

// A sum, not an average: ym_compare divides by the length itself, so that recordings of different
// lengths stay comparable.
double energy(const std::vector<double>& v) {
    double e = 0;
    for (double x : v) e += x * x;
    return e;
}

// In-place radix-2 forward transform without scaling. The length must be a power of two, which
// peak_frequency ensures by its padding.
void fft(std::vector<std::complex<double>>& a) {
    size_t n = a.size();
    // Reorders the input by bit-reversed index, with j counting up from the top bit: for n = 8, i
    // = 1, 2, 3 gives j = 4, 2, 6. Swapping only when i < j keeps a pair from being swapped back.
    for (size_t i = 1, j = 0; i < n; i++) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    // Merges neighbouring transforms of len / 2 points into transforms of len points, until one
    // covers the whole array.
    for (size_t len = 2; len <= n; len <<= 1) {
        std::complex<double> w = std::polar(1.0, -2 * M_PI / (double)len);
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> wk = 1;
            for (size_t k = 0; k < len / 2; k++) {
                std::complex<double> u = a[i + k], t = a[i + k + len / 2] * wk;
                a[i + k] = u + t;
                a[i + k + len / 2] = u - t;
                wk *= w;
            }
        }
    }
}

// The strongest peak between 15 Hz and 27 kHz of the mono mix over frames [from, to), in Hz.
double peak_frequency(const ym_pcm& pcm, int64_t from, int64_t to) {
    int64_t frames = (int64_t)pcm.size() / 2;
    // Clamping keeps a range beyond the recording from reading outside it; such a range becomes
    // empty and returns 0 below.
    from = std::clamp<int64_t>(from, 0, frames);
    to = std::clamp<int64_t>(to, from, frames);
    size_t n = (size_t)(to - from);
    // Too few frames to measure; ym_compare reads the 0 as no pitch.
    if (n < 4) return 0;
    // Zero padding to at least four times the range gives a finer bin grid: 1000 frames become
    // 4096 points, about 13.56 Hz apart.
    size_t size = 1;
    while (size < 4 * n) size <<= 1;
    std::vector<std::complex<double>> a(size);
    // The mean goes before windowing, since the window would spread a constant offset into the low
    // bins where the search starts.
    double mean = 0;
    for (size_t i = 0; i < n; i++) mean += (pcm[2 * (from + i)] + pcm[2 * (from + i) + 1]) / 2.0;
    mean /= (double)n;
    for (size_t i = 0; i < n; i++) {
        // The Hann window fades both ends to zero, so cutting the tone at arbitrary points smears
        // less energy into distant bins.
        double hann = 0.5 - 0.5 * std::cos(2 * M_PI * (double)i / (double)(n - 1));
        double x = (pcm[2 * (from + i)] + pcm[2 * (from + i) + 1]) / 2.0 - mean;
        a[i] = x * hann;
    }
    fft(a);
    double bin_hz = frame_rate / (double)size;
    // The limits 1 and size / 2 - 1 also ensure that best - 1 and best + 1 exist for the
    // interpolation. With 4096 points the search covers bins 2 to 1990.
    size_t lo = std::max<size_t>(1, (size_t)std::ceil(pitch_low_hz / bin_hz));
    size_t hi = std::min(size / 2 - 1, (size_t)(pitch_high_hz / bin_hz));
    size_t best = lo;
    for (size_t k = lo; k <= hi; k++)
        if (std::abs(a[k]) > std::abs(a[best])) best = k;
    // The tiny addend keeps the logarithm finite for a bin of exactly zero.
    auto logmag = [&](size_t k) { return std::log(std::abs(a[k]) + 1e-30); };
    // Fits a parabola through the log magnitudes of the peak and its neighbours, and takes its
    // vertex. For l = 1, c = 3, r = 2, d is -3 and the offset +0.17 bins, towards the stronger
    // neighbour. Equal values give d = 0 and no offset.
    double l = logmag(best - 1), c = logmag(best), r = logmag(best + 1);
    double d = l - 2 * c + r;
    double offset = d != 0 ? 0.5 * (l - r) / d : 0;
    return ((double)best + offset) * bin_hz;
}

// ---------------------------------------------------------------------------------------------
// WAV files: 16-bit stereo PCM.

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }
uint16_t le16(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }

// Replaces what out held. False means the file could not be opened; an empty file succeeds with no
// bytes.
bool read_file(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

// Walks the chunks up to the first "data" one. The error text is set only on failure, which
// ym_run_reference relies on when it tests the string instead of the result.
bool read_wav(const std::string& path, ym_pcm& out, std::string& error) {
    std::vector<uint8_t> b;
    if (!read_file(path, b)) return error = "cannot read " + path, false;
    if (b.size() < 12 || memcmp(b.data(), "RIFF", 4) || memcmp(b.data() + 8, "WAVE", 4))
        return error = path + " is not a WAV file", false;
    bool format_ok = false;
    for (size_t p = 12; p + 8 <= b.size();) {
        uint32_t size = le32(b.data() + p + 4);
        size_t body = p + 8;
        // The loop condition guarantees body <= b.size(), so this subtraction cannot wrap, whereas
        // body + size might on a 32-bit size_t.
        if (size > b.size() - body)
            return error = path + ": a chunk runs past the file's end", false;
        if (!memcmp(b.data() + p, "fmt ", 4) && size >= 16) {
            // Requires format tag 1 (PCM), two channels and 16 bits a sample. The "fmt " chunk has
            // to come before "data", or the data is refused.
            format_ok = le16(b.data() + body) == 1 && le16(b.data() + body + 2) == 2 &&
                        le16(b.data() + body + 14) == 16;
        } else if (!memcmp(b.data() + p, "data", 4)) {
            if (!format_ok) return error = path + " is not 16-bit stereo PCM", false;
            // Keeps whole 4-byte frames only: a size of 10 gives 4 samples, and the last 2 bytes
            // are dropped.
            out.resize(size / 4 * 2);
            for (size_t i = 0; i < out.size(); i++) out[i] = (int16_t)le16(b.data() + body + 2 * i);
            return true;
        }
        // Chunks are padded to an even length, and the pad byte is not part of the size: a 5-byte
        // chunk advances by 6.
        p = body + size + (size & 1);
    }
    return error = path + " has no sample data", false;
}

bool write_wav(const std::string& path, const ym_pcm& pcm) {
    std::ofstream f(path, std::ios::binary);
    if (!f) return false;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; i++) f.put((char)(v >> 8 * i));
    };
    auto put16 = [&](uint16_t v) { f.put((char)v), f.put((char)(v >> 8)); };
    // Bytes of sample data, two per sample. The RIFF size adds the 36 header bytes that follow its
    // own field, so 3 stereo frames give 12 and 48.
    uint32_t data = (uint32_t)pcm.size() * 2;
    f.write("RIFF", 4), put32(36 + data), f.write("WAVEfmt ", 8), put32(16);
    // In order: PCM tag, channels, sample rate, bytes per second, bytes per frame, bits per
    // sample. The rate field is an integer, so frame_rate loses its fraction.
    put16(1), put16(2), put32(55555), put32(55555 * 4), put16(4), put16(16);
    f.write("data", 4), put32(data);
    for (int16_t s : pcm) put16((uint16_t)s);
    return (bool)f;
}

// ---------------------------------------------------------------------------------------------
// SHA-256 (FIPS 180-4), to tell whether the sample ROMs are the ones the references were made
// with.

uint32_t rotr(uint32_t x, int n) { return x >> n | x << (32 - n); }

std::string sha256_hex(const std::vector<uint8_t>& data) {
    // clang-format off
    static const uint32_t k[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
        0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
        0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
        0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
        0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
        0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
        0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
    };
    // clang-format on
    uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                     0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::vector<uint8_t> m(data);
    uint64_t bits = (uint64_t)data.size() * 8;
    // Padding is a 0x80 byte, zeros up to 56 modulo 64, then the bit length in big-endian order. A
    // 3-byte input fills one block; a 56-byte one needs two, as its length no longer fits in the
    // first.
    m.push_back(0x80);
    while (m.size() % 64 != 56) m.push_back(0);
    for (int i = 7; i >= 0; i--) m.push_back((uint8_t)(bits >> (8 * i)));
    for (size_t block = 0; block < m.size(); block += 64) {
        uint32_t w[64];
        for (int i = 0; i < 16; i++)
            w[i] = (uint32_t)m[block + 4 * i] << 24 | m[block + 4 * i + 1] << 16 |
                   m[block + 4 * i + 2] << 8 | m[block + 4 * i + 3];
        // Extends the block's 16 big-endian words to the 64 that the rounds use, each derived from
        // four earlier ones.
        for (int i = 16; i < 64; i++) {
            uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        uint32_t a[8];
        std::copy(h, h + 8, a);
        for (int i = 0; i < 64; i++) {
            uint32_t t1 = a[7] + (rotr(a[4], 6) ^ rotr(a[4], 11) ^ rotr(a[4], 25)) +
                          ((a[4] & a[5]) ^ (~a[4] & a[6])) + k[i] + w[i];
            uint32_t t2 = (rotr(a[0], 2) ^ rotr(a[0], 13) ^ rotr(a[0], 22)) +
                          ((a[0] & a[1]) ^ (a[0] & a[2]) ^ (a[1] & a[2]));
            // Moves the working words up one place; the copy runs backward because the ranges
            // overlap. The old a[7] is already in t1, and a[4] now holds the former a[3], to which
            // t1 is added.
            std::copy_backward(a, a + 7, a + 8);
            a[4] += t1;
            a[0] = t1 + t2;
        }
        for (int i = 0; i < 8; i++) h[i] += a[i];
    }
    char hex[65];
    // Each call writes 8 digits and a terminator that the next call overwrites; the last one lands
    // in hex[64].
    for (int i = 0; i < 8; i++) snprintf(hex + 8 * i, 9, "%08x", h[i]);
    return hex;
}

// Warns of each sample ROM whose digest differs from the folder's roms.sha256, when it has one.
void check_sample_roms(const std::string& dir, const ym_sample_roms& roms, FILE* out) {
    // Without this file the loop never runs, so there is no warning.
    std::ifstream list(dir + "/roms.sha256");
    std::string digest, file;
    while (list >> digest >> file) {
        for (size_t i = 0; i < rom_names; i++) {
            // The name is tested first, so a ROM is hashed only when the list mentions it. The
            // digest must be lower-case hex to match. regions must already hold every sample ROM.
            if (file != sample_rom_files[i] || sha256_hex(roms.regions[i]) == digest) continue;
            fprintf(out,
                    "warning: %s is not the sample ROM the references were made with "
                    "(roms.sha256): the ADPCM cases do not describe it\n",
                    file.c_str());
        }
    }
}

// ok separates a folder that cannot be opened from one that merely has no streams, as both return
// an empty list.
std::vector<std::string> stream_names(const std::string& dir, bool& ok) {
    std::vector<std::string> names;
    ok = false;
    DIR* d = opendir(dir.c_str());
    if (!d) return names;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        // ".stream" has 7 characters, so a file called just that, with no name before it, is
        // skipped.
        if (n.size() > 7 && n.compare(n.size() - 7, 7, ".stream") == 0)
            names.push_back(n.substr(0, n.size() - 7));
    }
    closedir(d);
    // readdir gives no useful order; sorting keeps the report's rows the same from run to run.
    std::sort(names.begin(), names.end());
    ok = true;
    return names;
}

}   // namespace

// Fills out as it reads, so after a failure it holds the events up to the bad line. Pass a fresh
// ym_stream, since writes are appended and an END already set would reject the first event.
bool ym_parse_stream(const std::string& text, ym_stream& out, std::string* error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& why) {
        if (error) *error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    int64_t last_clock = 0;
    while (std::getline(in, line)) {
        number++;
        // Accepts files with CRLF line ends.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        // Metadata is handled before the END check, so it may also follow END. Unknown keys are
        // ignored as plain comments.
        if (line[0] == '#') {
            std::istringstream m(line.substr(1));
            std::string key;
            m >> key;
            if (key == "case:") m >> out.name;
            else if (key == "pitch:") m >> out.pitch_from >> out.pitch_to;
            else if (key == "chaotic:") {
                std::string v;
                m >> v;
                out.chaotic = v == "yes";
            }
            continue;
        }
        // This refuses a second END as well as a late write.
        if (out.end_clock >= 0) return fail("an event after END");
        std::istringstream f(line);
        std::string first;
        f >> first;
        if (first == "END") {
            if (!(f >> out.end_clock) || out.end_clock < 0 || out.end_clock % frame_clocks)
                return fail("END wants a clock count that is a multiple of 144");
            continue;
        }
        char* end;
        long long clock = strtoll(first.c_str(), &end, 10);
        unsigned bank, reg, value;
        std::string r, v;
        // *end catches trailing characters, as in "12x".
        if (*end || clock < 0 || !(f >> bank >> r >> v) || bank > 1 || r.size() != 2 ||
            v.size() != 2)
            return fail("not CLOCK PORT REG VALUE: \"" + line + "\"");
        if (sscanf(r.c_str(), "%2x", &reg) != 1 || sscanf(v.c_str(), "%2x", &value) != 1)
            return fail("REG and VALUE are two hex digits: \"" + line + "\"");
        // Equal clocks are allowed and keep their file order. ym_render_stream walks the writes
        // with a single index and depends on this ordering.
        if (clock < last_clock) return fail("the clock goes back");
        last_clock = clock;
        out.writes.push_back({clock, (uint8_t)bank, (uint8_t)reg, (uint8_t)value});
    }
    if (out.end_clock < 0) return fail("no END line");
    return true;
}

ym_pcm ym_render_stream(const ym_stream& stream, const ym_sample_roms& roms) {
    // Declared before the chip, which keeps using the host, so the host is destroyed after it.
    replay_host host;
    host.roms = &roms;
    ym2610 chip(host, channel_mask);
    chip.set_fidelity(OPN_FIDELITY_MED);
    chip.update_prescale();
    chip.reset();

    int64_t frames = stream.end_clock / frame_clocks;
    ym_pcm out((size_t)frames * 2);
    size_t next = 0;
    for (int64_t k = 0; k < frames; k++) {
        // Exclusive end of frame k: frame 0 takes the events at clocks 0 to 143, and a write at
        // 144 belongs to frame 1.
        int64_t limit = (k + 1) * frame_clocks;
        // Applies one event per pass and then looks again, because a write or an expiry may arm a
        // timer that is itself due within this frame.
        for (;;) {
            bool write_due = next < stream.writes.size() && stream.writes[next].clock < limit;
            // an expiry comes before a write of the same clock
            int t = write_due ? host.next_timer(stream.writes[next].clock, true)
                              : host.next_timer(limit, false);
            if (t >= 0) {
                host.now = host.expiry[t];
                // Cleared before the chip is told, because timer_expired may re-arm the timer
                // through ymfm_set_timer; clearing it afterwards would wipe the new expiry.
                host.expiry[t] = -1;
                chip.fm().timer_expired((uint32_t)t);
            } else if (write_due) {
                const ym_stream_write& w = stream.writes[next++];
                host.now = w.clock;
                // Each bank has an address port and a data port, so bank 1 uses offsets 2 and 3.
                // The register must be selected before its value is written.
                chip.write(2 * w.bank, w.reg);
                chip.write(2 * w.bank + 1, w.value);
            } else {
                break;
            }
        }
        ym2610::output_data o;
        chip.generate(&o, 1);
        out[2 * k] = clamp16(o.data[0] + o.data[2]);
        out[2 * k + 1] = clamp16(o.data[1] + o.data[2]);
    }
    return out;
}

ym_comparison ym_compare(const ym_pcm& ours, const ym_pcm& ref, const ym_stream& stream) {
    ym_comparison c;
    std::vector<double> o[2] = {without_mean(ours, 0), without_mean(ours, 1)};
    std::vector<double> r[2] = {without_mean(ref, 0), without_mean(ref, 1)};
    double eo = energy(o[0]) + energy(o[1]), er = energy(r[0]) + energy(r[1]);
    double no = (double)o[0].size(), nr = (double)r[0].size();
    // Two silent recordings count as equal. If only one is silent the level is infinite, which
    // ym_case_passes rejects.
    if (eo == 0 && er == 0) c.level_db = 0;
    else if (eo == 0 || er == 0) c.level_db = eo == 0 ? -INFINITY : INFINITY;
    else c.level_db = 10 * std::log10((eo / no) / (er / nr));

    // Starts below any real figure so the first finite SNR replaces it; if no lag does better, the
    // lag stays 0.
    c.snr_db = -INFINITY;
    int64_t n_ours = (int64_t)o[0].size(), n_ref = (int64_t)r[0].size();
    for (int lag = -max_lag; lag <= max_lag; lag++) {
        // ours[i + lag] against ref[i]
        int64_t from = std::max<int64_t>(0, -lag), to = std::min(n_ref, n_ours - lag);
        // Only the overlap is summed: at lag 3, ours[3] meets ref[0]; at lag -3 the sum starts at
        // ref[3]. Both sides share one total, so a fault on either channel lowers the figure.
        double signal = 0, noise = 0;
        for (int side = 0; side < 2; side++) {
            for (int64_t i = from; i < to; i++) {
                double s = r[side][i], d = o[side][i + lag] - s;
                signal += s * s;
                noise += d * d;
            }
        }
        // Zero noise is tested first, so two silent recordings get an infinite SNR and pass. Noise
        // at a thousandth of the signal's energy gives 30 dB.
        double snr = noise == 0    ? INFINITY
                     : signal == 0 ? -INFINITY
                                   : 10 * std::log10(signal / noise);
        // The strict comparison keeps the earliest of equal lags, so two silent recordings report
        // -64.
        if (snr > c.snr_db) c.snr_db = snr, c.lag = lag;
    }
    if (stream.pitch_from >= 0) {
        double fo = peak_frequency(ours, stream.pitch_from, stream.pitch_to);
        double fr = peak_frequency(ref, stream.pitch_from, stream.pitch_to);
        c.has_pitch = fo > 0 && fr > 0;
        // 1200 cents make an octave: 441 Hz against 440 Hz gives about +3.9.
        if (c.has_pitch) c.pitch_cents = 1200 * std::log2(fo / fr);
    }
    return c;
}

bool ym_case_passes(const ym_comparison& c, bool chaotic) {
    // Written as a negated <= so that a NaN level fails too, along with the infinite ones.
    if (!(std::fabs(c.level_db) <= ym_level_mark_db)) return false;
    return chaotic || c.snr_db >= ym_snr_mark_db;
}

bool ym_run_reference(const std::string& dir, const std::string& rom_dir, const std::string& filter,
                      const std::string& write_dir, FILE* out,
                      std::vector<ym_case_result>& results) {
    bool listed;
    std::vector<std::string> names = stream_names(dir, listed);
    if (!listed) {
        fprintf(out, "error: cannot read the folder %s\n", dir.c_str());
        return false;
    }
    ym_sample_roms roms;
    for (const char* file : sample_rom_files) {
        roms.regions.emplace_back();
        if (!read_file(rom_dir + "/" + file, roms.regions.back())) {
            fprintf(out, "error: cannot read the sample ROM %s/%s\n", rom_dir.c_str(), file);
            return false;
        }
    }
    // Only warns: a mismatch does not stop the run or change a verdict.
    check_sample_roms(dir, roms, out);
    long passed = 0, failed = 0;
    fprintf(out, "%-52s %9s %9s %5s %9s\n", "case", "level dB", "SNR dB", "lag", "cents");
    for (const std::string& name : names) {
        // An empty filter is found in every name, so it selects all cases.
        if (name.find(filter) == std::string::npos) continue;
        std::vector<uint8_t> text;
        // A new stream per case keeps writes and metadata from carrying over to the next.
        ym_stream stream;
        std::string error;
        if (!read_file(dir + "/" + name + ".stream", text)) error = "cannot read the stream";
        else ym_parse_stream(std::string(text.begin(), text.end()), stream, &error);
        ym_pcm ref;
        if (error.empty()) read_wav(dir + "/" + name + ".wav", ref, error);
        // An unreadable case ends the whole run without the closing totals; rows already printed
        // and results already stored remain.
        if (!error.empty()) {
            fprintf(out, "error: %s: %s\n", name.c_str(), error.c_str());
            return false;
        }
        ym_pcm ours = ym_render_stream(stream, roms);
        // Written before the comparison, so the rendering of a failing case is there to listen to.
        if (!write_dir.empty() && !write_wav(write_dir + "/" + name + ".wav", ours)) {
            fprintf(out, "error: cannot write %s/%s.wav\n", write_dir.c_str(), name.c_str());
            return false;
        }
        ym_case_result res;
        res.name = name;
        res.chaotic = stream.chaotic;
        res.figures = ym_compare(ours, ref, stream);
        res.passed = ym_case_passes(res.figures, stream.chaotic);
        (res.passed ? passed : failed)++;
        char pitch[32] = "-";
        if (res.figures.has_pitch) snprintf(pitch, sizeof pitch, "%+.2f", res.figures.pitch_cents);
        fprintf(out, "%-52s %+9.2f %9.1f %+5d %9s  %s%s\n", name.c_str(), res.figures.level_db,
                res.figures.snr_db, res.figures.lag, pitch, res.passed ? "pass" : "FAIL",
                stream.chaotic ? " (chaotic: level only)" : "");
        results.push_back(res);
    }
    fprintf(out, "%ld passed, %ld failed\n", passed, failed);
    // True means the run completed, even with failed cases; the caller finds those in results, and
    // main turns them into exit code 1 rather than 2.
    return true;
}
