#!/usr/bin/env python3
"""Makes the sound chip's sample ROMs swc12-pcm1.bin .. swc12-pcm3.bin.

Every sound is synthesised here and encoded by the encoders below for the unit that plays it:
the six-channel ADPCM-A unit (12-bit samples at 8 MHz / 432 = 18,518 Hz) or the ADPCM-B
(delta-T) unit (16-bit samples at a rate set by delta-N). The three files lie end to end in the
chip's address space (pcm1 at $000000, pcm2 at $100000, pcm3 at $200000). Every sample starts
on a 256-byte unit and is padded to the end of its last unit with a pattern that decodes to
silence, because the chip plays to the last byte of the end unit.

layout() (or --layout, one line per sample) gives, without encoding anything, each sample's unit, start and end in 256-byte units
and, for ADPCM-B, the delta-N that plays it at its own rate; the Z80 driver's generator imports
it to place the addresses in its tables.
"""
import math
import os
import random
import sys

FILE_SIZE = 0x100000
FILES = ["swc12-pcm1.bin", "swc12-pcm2.bin", "swc12-pcm3.bin"]
UNIT = 256
RATE_A = 8000000 / 432          # ADPCM-A playback rate
OUTPUT_RATE = 8000000 / 144     # one delta-N step of 65536 plays a nibble per output
SILENCE = 0x08                  # +step/8 then -step/8: the accumulator stays put

# ---------------------------------------------------------------------------------------------
# The codecs (the decoders as the chip runs them; the encoders pick, for each sample, the
# nibble whose decoded value comes nearest, trying the neighbours of the direct quantisation).

A_STEPS = [16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60, 66, 73, 80, 88, 97,
           107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371, 408, 449, 494,
           544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552]
A_INDEX_SHIFT = [-1, -1, -1, -1, 2, 5, 7, 9]
B_STEP_SCALE = [57, 57, 57, 57, 77, 102, 128, 153]


def a_decode(acc, idx, nib):
    step = A_STEPS[idx]
    delta = ((2 * (nib & 7) + 1) * step) >> 3
    if nib & 8:
        delta = -delta
    acc = (acc + delta) & 0xFFF
    if acc >= 0x800:
        acc -= 0x1000
    idx = min(48, max(0, idx + A_INDEX_SHIFT[nib & 7]))
    return acc, idx


def b_decode(acc, step, nib):
    delta = ((2 * (nib & 7) + 1) * step) >> 3
    if nib & 8:
        delta = -delta
    acc = min(32767, max(-32768, acc + delta))
    step = min(24576, max(127, (step * B_STEP_SCALE[nib & 7]) >> 6))
    return acc, step


def encode(samples, decode, state, step_of):
    out = bytearray((len(samples) + 1) // 2)
    acc, s = state
    for i, x in enumerate(samples):
        step = step_of(s)
        diff = x - acc
        m = min(7, max(0, int(round((abs(diff) * 8 / step - 1) / 2))))
        sign = 8 if diff < 0 else 0
        best = None
        for mm in (m - 1, m, m + 1):
            if 0 <= mm <= 7:
                nacc, ns = decode(acc, s, sign | mm)
                err = abs(nacc - x)
                if best is None or err < best[0]:
                    best = (err, sign | mm, nacc, ns)
        _, nib, acc, s = best
        if i & 1:
            out[i >> 1] |= nib
        else:
            out[i >> 1] = nib << 4
    return bytes(out)


def encode_a(samples):
    return encode(samples, a_decode, (0, 0), lambda idx: A_STEPS[idx])


def encode_b(samples):
    return encode(samples, b_decode, (0, 127), lambda step: step)


# ---------------------------------------------------------------------------------------------
# The sounds. Each function takes the sample rate and returns floats in -1 .. 1.

def envelope(t, attack, decay):
    return min(1.0, t / attack) * math.exp(-t / decay) if attack > 0 else math.exp(-t / decay)


def kick(rate):
    out, phase = [], 0.0
    for i in range(int(rate * 0.30)):
        t = i / rate
        phase += 2 * math.pi * (45 + 110 * math.exp(-t / 0.04)) / rate
        out.append(math.sin(phase) * envelope(t, 0.002, 0.09))
    return out


def snare(rate, rng):
    out, phase = [], 0.0
    for i in range(int(rate * 0.25)):
        t = i / rate
        phase += 2 * math.pi * 190 / rate
        tone = 0.5 * math.sin(phase) * math.exp(-t / 0.04)
        out.append(tone + 0.6 * rng.uniform(-1, 1) * math.exp(-t / 0.07))
    return out


def hihat(rate, rng):
    out, last = [], 0.0
    for i in range(int(rate * 0.08)):
        t = i / rate
        n = rng.uniform(-1, 1)
        out.append((n - last) * 0.5 * math.exp(-t / 0.02))   # first difference: bright noise
        last = n
    return out


def crash(rate, rng):
    out, last = [], 0.0
    for i in range(int(rate * 0.9)):
        t = i / rate
        n = rng.uniform(-1, 1)
        out.append((n - 0.6 * last) * 0.6 * envelope(t, 0.003, 0.3))
        last = n
    return out


def laser(rate):
    out, phase = [], 0.0
    for i in range(int(rate * 0.35)):
        t = i / rate
        phase += 2 * math.pi * (2400 * math.exp(-t / 0.09) + 180) / rate
        out.append((1 if math.sin(phase) >= 0 else -1) * 0.7 * envelope(t, 0.001, 0.15))
    return out


def coin(rate):
    out, phase = [], 0.0
    for i in range(int(rate * 0.4)):
        t = i / rate
        phase += 2 * math.pi * (988 if t < 0.07 else 1319) / rate
        out.append(0.8 * math.sin(phase) * envelope(t, 0.002, 0.15))
    return out


def explosion(rate, rng):
    out, lp = [], 0.0
    for i in range(int(rate * 1.2)):
        t = i / rate
        lp += (rng.uniform(-1, 1) - lp) * (0.05 + 0.25 * math.exp(-t / 0.1))
        out.append(min(1.0, max(-1.0, 4.0 * lp * envelope(t, 0.004, 0.35))))
    return out


def voice(rate):
    """A sung vowel that glides from 'a' to 'o': a pulse train through two formant resonators."""
    out = []
    f0 = 150.0
    state = [[0.0, 0.0], [0.0, 0.0]]
    phase = 0.0
    n = int(rate * 0.8)
    for i in range(n):
        t = i / rate
        phase += f0 * (1 + 0.02 * math.sin(2 * math.pi * 5 * t)) / rate
        x = 1.0 if phase >= 1.0 else 0.0
        phase %= 1.0
        y_total = 0.0
        for k, (fa, fo) in enumerate(((800, 450), (1200, 800))):
            f = fa + (fo - fa) * (i / n)
            r = math.exp(-math.pi * 90 / rate)
            c = 2 * r * math.cos(2 * math.pi * f / rate)
            y = x + c * state[k][0] - r * r * state[k][1]
            state[k][1], state[k][0] = state[k][0], y
            y_total += y
        out.append(y_total * 0.05 * envelope(t, 0.03, 0.5))
    return [min(1.0, max(-1.0, v)) for v in out]


def strings(rate, freq, seconds):
    """A sustained tone of a few detuned saw-like partials, for the delta-T unit."""
    out = []
    for i in range(int(rate * seconds)):
        t = i / rate
        v = 0.0
        for h, amp in ((1, 1.0), (2, 0.5), (3, 0.33), (4, 0.22), (5, 0.12)):
            v += amp * (math.sin(2 * math.pi * freq * h * t) +
                        0.7 * math.sin(2 * math.pi * freq * h * 1.003 * t))
        out.append(0.32 * v * envelope(t, 0.08, 6.0))
    return out


def bass(rate, freq, seconds):
    out = []
    for i in range(int(rate * seconds)):
        t = i / rate
        v = sum(math.sin(2 * math.pi * freq * h * t) / h for h in range(1, 8))
        out.append(0.5 * v * envelope(t, 0.005, 0.6))
    return out


RATE_B = RATE_A    # the delta-T samples are made at 18,518 Hz too: delta-N $5555

# name, file (0-2), unit ('A' or 'B'), seconds, maker(rate, rng), fixed (start, end) units or None.
# The sound driver plays ADPCM-A sounds 0 and 1 from units $0000-$001F and $0020-$003F and the
# ADPCM-B sound from $1000-$10FF; those slots are fixed, the other sounds follow in order.
SAMPLES = [
    ("laser", 0, "A", 0.35, lambda r, g: laser(r), (0x0000, 0x001F)),
    ("coin", 0, "A", 0.4, lambda r, g: coin(r), (0x0020, 0x003F)),
    ("kick", 0, "A", 0.30, lambda r, g: kick(r), None),
    ("snare", 0, "A", 0.25, snare, None),
    ("hihat", 0, "A", 0.08, hihat, None),
    ("crash", 0, "A", 0.9, crash, None),
    ("strings_a3", 1, "B", 7.0, lambda r, g: strings(r, 220.0, 7.0), (0x1000, 0x10FF)),
    ("bass_a2", 1, "B", 1.0, lambda r, g: bass(r, 110.0, 1.0), None),
    ("explosion", 2, "A", 1.2, explosion, None),
    ("voice", 2, "A", 0.8, lambda r, g: voice(r), None),
]
FILE_UNITS = FILE_SIZE // UNIT


def sample_count(seconds, unit):
    return int((RATE_A if unit == "A" else RATE_B) * seconds)


def layout():
    """name -> dict(file, unit, start, end, delta_n): start/end in 256-byte units of the chip's
    whole address space (pcm1 at unit 0, pcm2 at $1000, pcm3 at $2000)."""
    result = {}
    used = [0, 0, 0]   # units taken at the start of each file
    for name, f, unit, seconds, _, fixed in SAMPLES:
        nbytes = (sample_count(seconds, unit) + 1) // 2
        units = (nbytes + UNIT - 1) // UNIT
        if fixed:
            start, end = fixed
            if end - start + 1 < units:
                sys.exit("error: %s does not fit its slot" % name)
        else:
            start = f * FILE_UNITS + used[f]
            end = start + units - 1
        used[f] = max(used[f], end + 1 - f * FILE_UNITS)
        delta_n = 0 if unit == "A" else int(round(65536 * RATE_B / OUTPUT_RATE))
        result[name] = dict(file=f, unit=unit, start=start, end=end, delta_n=delta_n)
    return result


def main():
    if sys.argv[1:] == ["--layout"]:
        # one line per sample: name unit start end delta-N (units of 256 bytes, hexadecimal)
        for name, w in layout().items():
            sys.stdout.write("%s %s %04X %04X %04X\n" % (name, w["unit"], w["start"], w["end"],
                                                        w["delta_n"]))
        return
    out = sys.argv[1]
    images = [bytearray([SILENCE]) * FILE_SIZE for _ in FILES]
    rng = random.Random(12)
    where = layout()
    for name, f, unit, seconds, maker, _ in SAMPLES:
        rate = RATE_A if unit == "A" else RATE_B
        wave = maker(rate, rng)[:sample_count(seconds, unit)]
        peak = max(abs(v) for v in wave) or 1.0
        full = 2000 if unit == "A" else 30000
        ints = [int(round(v / peak * full)) for v in wave]
        data = encode_a(ints) if unit == "A" else encode_b(ints)
        offset = (where[name]["start"] - f * FILE_UNITS) * UNIT
        images[f][offset:offset + len(data)] = data
    for name, image in zip(FILES, images):
        with open(os.path.join(out, name), "wb") as fh:
            fh.write(image)


if __name__ == "__main__":
    main()
