#!/usr/bin/env python3
"""Builds the compiled-code ROM set: the C corpus beside this file compiled for the 68000
into a program ROM image, and the rest of the set from the project's ROM build.

    build_compiled_romset.py OUT [--listing FILE] [--entries FILE]

The corpus is compiled with Debian's m68k cross compiler for the plain 68000 and linked
without the compiler's own library (built for the 68020); the integer routines it needs are
int32_routines.s and int64_routines.c. The build fails if the linked code holds an
instruction or an addressing mode the 68000 does not have.
"""
import argparse
import glob
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROMS = os.path.join(HERE, "..", "..", "roms")
TOOL = "m68k-linux-gnu-"

# -fno-store-merging and -fdisable-tree-bswap: the compiler's Linux configuration takes
# unaligned word and long accesses for granted, so it would join byte stores (store merging)
# and byte loads (the bswap pass) at unknown, possibly odd, addresses into one word or long
# access; the 68000 has none at odd addresses (this machine serves them at the even address
# below). -fno-tree-loop-distribute-patterns keeps copy loops from becoming memcpy calls,
# memcpy's own among them. No packed structures and no copies of byte-aligned structures
# in the corpus, for the same reason.
CFLAGS = ["-m68000", "-ffreestanding", "-nostdlib", "-O2", "-std=c11", "-Wall", "-Wextra",
          "-fno-store-merging", "-fdisable-tree-bswap", "-fno-tree-loop-distribute-patterns"]

# What objdump shows of instructions and addressing modes the 68010 and later brought:
# 32-bit multiply and divide, extb.l, bit fields, cas, chk2/cmp2, pack/unpk, rtd, bkpt,
# movec/moves, move16, link.l, trapcc, 32-bit branches, move from ccr, scaled indexes,
# memory indirection and suppressed registers.
LATER_MNEMONIC = re.compile(
    r"^(mul[su]l|div[su]l+|extbl|bf(chg|clr|exts|extu|ffo|ins|set|tst)|cas2?[bwl]?|"
    r"(chk2|cmp2)[bwl]?|chkl|pack|unpk|rtd|rtm|callm|bkpt|movec|moves[bwl]?|move16|linkl|"
    r"trap(t|f|hi|ls|cc|cs|ne|eq|vc|vs|pl|mi|ge|lt|gt|le)[wl]?|"
    r"b(ra|sr|hi|ls|cc|cs|ne|eq|vc|vs|pl|mi|ge|lt|gt|le)l)$")
LATER_OPERAND = re.compile(r"%ccr,|:[lw]:[248]|\)@|%z(pc|a\d|d\d)")


def run(cmd, quiet_notes=False):
    r = subprocess.run(cmd, capture_output=True, text=True)
    text = r.stdout + r.stderr
    if quiet_notes:
        text = "".join(line for line in text.splitlines(True) if "note: disable pass" not in line)
    if r.returncode != 0 or (quiet_notes and text.strip()):
        sys.stderr.write(" ".join(cmd) + "\n" + text)
    if r.returncode != 0:
        sys.exit(1)
    return r.stdout


TABLE_JUMP = re.compile(r"jmp %pc@\(([0-9a-f]+)[^,]*,%d\d:[wl]\)")
CASE_BOUND = re.compile(r"\tcmpi[bwl] #(\d+),")


def jump_tables(listing, image):
    """The switch tables in the code, as (start, end, case addresses). The compiler puts a
    table right after its indexed jmp through the PC, one 16-bit offset from the table's start
    per case; the bound check a few instructions before the jmp (cmpi #last, then bhi to the
    default) gives the number of cases."""
    tables = []
    lines = listing.splitlines()
    for n, line in enumerate(lines):
        m = TABLE_JUMP.search(line)
        if not m:
            continue
        bounds = [CASE_BOUND.search(l) for l in lines[max(0, n - 8):n]]
        bounds = [b for b in bounds if b]
        if not bounds:
            sys.exit("error: no bound check before the switch jump:\n  " + line.strip())
        start = int(m.group(1), 16)
        end = start + 2 * (int(bounds[-1].group(1)) + 1)
        cases = {start + int.from_bytes(image[a:a + 2], "big", signed=True)
                 for a in range(start, end, 2)}
        tables.append((start, end, cases))
    return tables


def later_instructions(listing, tables):
    """The disassembly lines that use what the 68000 lacks; switch tables are data."""
    found = []
    for line in listing.splitlines():
        parts = line.split("\t")
        if len(parts) < 3 or not parts[2].strip():
            continue
        address = int(parts[0].strip().rstrip(":"), 16)
        if any(start <= address < end for start, end, _ in tables):
            continue
        words = parts[2].split(None, 1)
        operands = words[1] if len(words) > 1 else ""
        if LATER_MNEMONIC.match(words[0]) or LATER_OPERAND.search(operands):
            found.append(line.strip())
    return found


def entry_addresses(elf, tables):
    """Where every function of the corpus starts, the start-up's handlers included, and
    every case of its switch tables: the code reached only through a pointer or a table."""
    addresses = set()
    for _, _, cases in tables:
        addresses |= cases
    for line in run([TOOL + "nm", elf]).splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[1] in "Tt":
            addresses.add(int(fields[0], 16))
    return sorted(addresses)


def build_image(tmp, listing_path, entries_path):
    objects = []
    for source in sorted(glob.glob(os.path.join(HERE, "*.c"))):
        obj = os.path.join(tmp, os.path.basename(source) + ".o")
        run([TOOL + "gcc"] + CFLAGS + ["-c", source, "-o", obj], quiet_notes=True)
        objects.append(obj)
    for source in sorted(glob.glob(os.path.join(HERE, "*.s"))):
        obj = os.path.join(tmp, os.path.basename(source) + ".o")
        run([TOOL + "as", "-m68000", "--register-prefix-optional", "-I",
             os.path.join(ROMS, "include"), "-o", obj, source])
        objects.append(obj)
    elf = os.path.join(tmp, "corpus.elf")
    # The start-up first: its vectors must land at $000000.
    objects.sort(key=lambda o: not o.endswith("crt0.s.o"))
    run([TOOL + "ld", "-T", os.path.join(HERE, "link.ld"), "--no-warn-rwx-segments", "-o", elf]
        + objects)
    image = os.path.join(tmp, "corpus.bin")
    run([TOOL + "objcopy", "-O", "binary", "-j", ".text", "-j", ".rodata", "-j", ".data", elf,
         image])
    listing = run([TOOL + "objdump", "-d", elf])
    if listing_path:
        with open(listing_path, "w") as f:
            f.write(listing)
    tables = jump_tables(listing, open(image, "rb").read())
    if not tables:
        sys.exit("error: no switch of the corpus became a jump table")
    bad = later_instructions(listing, tables)
    if bad:
        sys.exit("error: the corpus uses instructions the 68000 does not have:\n  " +
                 "\n  ".join(bad))
    if entries_path:
        with open(entries_path, "w") as f:
            f.writelines("%06X\n" % a for a in entry_addresses(elf, tables))
    return image


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--listing", help="write the corpus's disassembly to this file")
    ap.add_argument("--entries", help="write the corpus's function and switch-case addresses "
                                      "to this file, one %%06X a line (an entry-point list)")
    args = ap.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        image = build_image(tmp, args.listing, args.entries)
        run([sys.executable, os.path.join(ROMS, "build_romset.py"), args.out, "--program", image])


if __name__ == "__main__":
    main()
