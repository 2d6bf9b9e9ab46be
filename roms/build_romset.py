#!/usr/bin/env python3
"""Builds the project's ROM set from source into one folder.

Every file of the set is made with the name and size the game descriptor and the system
expect. The 68000 programs are assembled with the m68k binutils; the other files come from
the generator scripts beside this one (a generator that is not there yet leaves its files
zero-filled, at their size).

  build_romset.py OUT                      the project's ROM set
  build_romset.py --program IMAGE OUT      the same set around another game program: IMAGE
                                           is a flat 68000 image linked at $000000, the
                                           rest of the 5 MB erased ($FF)
  build_romset.py --no-data OUT            graphics, sound and samples left zero-filled
"""
import argparse
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

# name -> size in bytes of the files that are not 68000 programs
DATA_FILES = {
    "systext.bin": 0x20000,
    "syssnd.bin": 0x20000,
    "syszoom.bin": 0x10000,
    "swc12-spr1.bin": 0x100000,
    "swc12-spr2.bin": 0x100000,
    "swc12-spr3.bin": 0x100000,
    "swc12-spr4.bin": 0x100000,
    "swc12-spr5.bin": 0x100000,
    "swc12-spr6.bin": 0x100000,
    "swc12-text.bin": 0x20000,
    "swc12-snd.bin": 0x20000,
    "swc12-pcm1.bin": 0x100000,
    "swc12-pcm2.bin": 0x100000,
    "swc12-pcm3.bin": 0x100000,
}

SYSTEM_ROM_SIZE = 0x20000
PROGRAM_IMAGE_SIZE = 0x500000
PROG1_SIZE = 0x100000

# Optional generators, run in this order; each writes its files into the output folder and
# may overwrite the zero-filled placeholders.
GENERATORS = [
    os.path.join("gfx", "make_gfx.py"),
    os.path.join("sound", "make_sound.py"),
    os.path.join("pcm", "make_pcm.py"),
]


def run(cmd):
    r = subprocess.run(cmd, capture_output=True, text=True)
    if r.returncode != 0:
        sys.stderr.write(" ".join(cmd) + "\n" + r.stdout + r.stderr)
        sys.exit(1)


def assemble(main_source, base, size, tmp, tag):
    """Assembles one 68000 program at a base address into a flat image of the given size.
    The linked program stays in tmp as <tag>.elf."""
    obj = os.path.join(tmp, tag + ".o")
    elf = os.path.join(tmp, tag + ".elf")
    raw = os.path.join(tmp, tag + ".raw")
    inc = os.path.dirname(main_source)
    run(["m68k-linux-gnu-as", "-m68000", "--register-prefix-optional", "-I", inc,
         "-I", os.path.join(HERE, "include"), "-o", obj, main_source])
    run(["m68k-linux-gnu-ld", "-N", "-Ttext=0x%X" % base, "-e", "0x%X" % base,
         "--no-warn-rwx-segments", "-o", elf, obj])
    run(["m68k-linux-gnu-objcopy", "-O", "binary", "-j", ".text", "-j", ".data", elf, raw])
    data = open(raw, "rb").read()
    if len(data) > size:
        sys.exit("error: %s assembles to %d bytes, more than %d" % (main_source, len(data), size))
    return data + bytes(size - len(data))


def write_symbols(elf, path):
    """The program's symbols as 'address name' lines, the address in hex."""
    r = subprocess.run(["m68k-linux-gnu-nm", elf], capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit("error: cannot read the symbols of %s: %s" % (elf, r.stderr))
    with open(path, "w") as f:
        for line in r.stdout.splitlines():
            fields = line.split()
            if len(fields) == 3:
                f.write("%s %s\n" % (fields[0], fields[2]))


def swap16(data):
    b = bytearray(data)
    b[0::2], b[1::2] = data[1::2], data[0::2]
    return bytes(b)


def write(out, name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--game", default=os.path.join(HERE, "game", "game.s"),
                    help="68000 source of the game program (default: the demo game)")
    ap.add_argument("--symbols", help="write the game program's symbols here, one "
                    "'address name' line each")
    ap.add_argument("--program", metavar="IMAGE",
                    help="a flat image linked at $000000 as the game program, in place of --game")
    ap.add_argument("--no-data", action="store_true",
                    help="leave the graphics, sound and sample files zero-filled")
    args = ap.parse_args()
    out = args.out
    os.makedirs(out, exist_ok=True)

    for name, size in DATA_FILES.items():
        write(out, name, bytes(size))

    with tempfile.TemporaryDirectory() as tmp:
        # The system ROM is stored in guest order; the host byte-swaps its first 128 KB on
        # load, so the file holds every 16-bit word low byte first.
        sysprog = assemble(os.path.join(HERE, "system", "sysprog.s"), 0xC00000,
                           SYSTEM_ROM_SIZE, tmp, "sysprog")
        write(out, "sysprog-a.bin", swap16(sysprog))

        if args.program:
            game = open(args.program, "rb").read()
            if len(game) > PROGRAM_IMAGE_SIZE:
                sys.exit("error: %s holds %d bytes, more than %d" % (args.program, len(game),
                                                                     PROGRAM_IMAGE_SIZE))
            game += b"\xff" * (PROGRAM_IMAGE_SIZE - len(game))
        else:
            game = assemble(os.path.abspath(args.game), 0x000000, PROGRAM_IMAGE_SIZE, tmp, "game")
            if args.symbols:
                write_symbols(os.path.join(tmp, "game.elf"), args.symbols)
        write(out, "swc12-prog1.bin", swap16(game[:PROG1_SIZE]))
        write(out, "swc12-prog2.bin", swap16(game[PROG1_SIZE:]))

    for g in [] if args.no_data else GENERATORS:
        path = os.path.join(HERE, g)
        if os.path.exists(path):
            run([sys.executable, path, out])

    for name in ["sysprog-a.bin", "swc12-prog1.bin", "swc12-prog2.bin"] + list(DATA_FILES):
        sys.stdout.write("%-16s %9d\n" % (name, os.path.getsize(os.path.join(out, name))))


if __name__ == "__main__":
    main()
