#!/usr/bin/env python3
"""Builds the Z80 sound programs of the ROM set: "syssnd.bin" (the system's) and
"swc12-snd.bin" (the game's), 128 KB each, from syssnd.asm and gamesnd.asm with z80asm.

ROM layout: $00000-$07FFF the driver (the Z80's fixed area); $10000-$1FFFF the banked area
that the four windows show. Every 2 KB block of the banked area starts with a signature byte,
$80 + its block number (ROM $10000 + k x $800 holds $80 + k), which the driver's bank-check
commands read back; the tunes sit in the music bank at ROM $18010. The ADPCM sample tables
come from the layout of the sample ROMs that pcm/make_pcm.py makes.
"""
import importlib.util
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PCM_MAKER = os.path.join(HERE, "..", "pcm", "make_pcm.py")

ROM_SIZE = 0x20000
FIXED_END = 0x8000
BANKED_START = 0x10000
SIGNATURE_BLOCK = 0x800
SIGNATURE_BASE = 0x80

PROGRAMS = [("syssnd.asm", "syssnd.bin"), ("gamesnd.asm", "swc12-snd.bin")]


def sample_layout():
    """The sample ROMs' layout: name -> unit ("A" or "B"), start, end (256-byte units), delta-N."""
    found = importlib.util.spec_from_file_location("make_pcm", PCM_MAKER)
    pcm = importlib.util.module_from_spec(found)
    found.loader.exec_module(pcm)
    return pcm.layout()


def write_sample_tables(tmp):
    """samples.inc: the driver's ADPCM-A and ADPCM-B tables, in the order of the layout."""
    where = sample_layout()
    a = [(n, w) for n, w in where.items() if w["unit"] == "A"]
    b = [(n, w) for n, w in where.items() if w["unit"] == "B"]
    lines = ["; Written by make_sound.py from the sample ROMs' layout.",
             "ADPCM_A_COUNT: equ %d" % len(a), "ADPCM_B_COUNT: equ %d" % len(b), "adpcm_a_samples:"]
    for n, w in a:
        lines.append("        db 0x%02X, 0x%02X, 0x%02X, 0x%02X ; %s" % (
            w["start"] & 0xFF, w["start"] >> 8, w["end"] & 0xFF, w["end"] >> 8, n))
    lines.append("adpcm_b_samples:")
    for n, w in b:
        lines.append("        db 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X ; %s" % (
            w["start"] & 0xFF, w["start"] >> 8, w["end"] & 0xFF, w["end"] >> 8,
            w["delta_n"] & 0xFF, w["delta_n"] >> 8, n))
    with open(os.path.join(tmp, "samples.inc"), "w") as f:
        f.write("\n".join(lines) + "\n")


def assemble(source, tmp):
    out = os.path.join(tmp, os.path.splitext(source)[0] + ".bin")
    r = subprocess.run(["z80asm", "-I", HERE, "-I", tmp, "-o", out, os.path.join(HERE, source)],
                       capture_output=True, text=True, cwd=HERE)
    if r.returncode != 0 or not os.path.exists(out):
        sys.exit("error: z80asm %s failed\n%s%s" % (source, r.stdout, r.stderr))
    return open(out, "rb").read()


def build(source, tmp):
    data = bytearray(assemble(source, tmp))
    if len(data) > ROM_SIZE:
        sys.exit("error: %s assembles to %d bytes, more than %d" % (source, len(data), ROM_SIZE))
    data += bytes(ROM_SIZE - len(data))
    if any(data[FIXED_END:BANKED_START]):
        sys.exit("error: %s: the driver runs past $%04X, out of the fixed area" % (source, FIXED_END))
    for k, at in enumerate(range(BANKED_START, ROM_SIZE, SIGNATURE_BLOCK)):
        if data[at]:
            sys.exit("error: %s: data at $%05X, where a bank signature goes" % (source, at))
        data[at] = SIGNATURE_BASE + k
    return bytes(data)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_sound.py OUT")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        write_sample_tables(tmp)
        for source, name in PROGRAMS:
            with open(os.path.join(out, name), "wb") as f:
                f.write(build(source, tmp))


if __name__ == "__main__":
    main()
