#!/usr/bin/env python3
"""Copies the first tests of each published vector file into the repository's own subset.

    take_subset.py SOURCE DEST [--m68000 N] [--z80 N]

SOURCE holds m68000/ (binary files) and z80/ (.jsonl files) with their LICENSE files; DEST gets
the same folders with the first N tests of every file (for the 68000, the first N that
raise no address error) and the LICENSE files unchanged.
"""
import argparse
import os
import shutil
import struct
import sys

M68000_FILE_MAGIC = 0x1A3F5D71


# A test whose bus log holds one of these kinds raised an address error, which the machine does
# not model; the runner skips such tests, so the subset leaves them out.
ADDRESS_ERROR_KINDS = (4, 5)


def raises_address_error(record):
    pos = 8
    for _ in range(3):  # name, initial state, final state
        (length,) = struct.unpack_from("<I", record, pos)
        pos += length
    _length, _magic, _cycles, entries = struct.unpack_from("<IIII", record, pos)
    pos += 16
    for _ in range(entries):
        kind = record[pos]
        if kind in ADDRESS_ERROR_KINDS:
            return True
        pos += 5 if kind == 0 else 25
    return False


def take_m68000(src, dst, count):
    with open(src, "rb") as f:
        data = f.read()
    magic, total = struct.unpack_from("<II", data, 0)
    if magic != M68000_FILE_MAGIC:
        sys.exit(f"{src}: not a 68000 vector file")
    pos = 8
    records = []
    for _ in range(total):
        if len(records) == count:
            break
        (length,) = struct.unpack_from("<I", data, pos)
        record = data[pos:pos + length]
        if not raises_address_error(record):
            records.append(record)
        pos += length
    with open(dst, "wb") as f:
        f.write(struct.pack("<II", M68000_FILE_MAGIC, len(records)))
        f.writelines(records)


def take_z80(src, dst, count):
    with open(src, "r", encoding="utf-8") as f:
        lines = [line for line in f if line.strip()][:count]
    with open(dst, "w", encoding="utf-8") as f:
        f.writelines(lines)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("source")
    p.add_argument("dest")
    p.add_argument("--m68000", type=int, default=25)
    p.add_argument("--z80", type=int, default=5)
    a = p.parse_args()
    for cpu, suffix, take, count in (("m68000", ".bin", take_m68000, a.m68000),
                                     ("z80", ".jsonl", take_z80, a.z80)):
        src_dir = os.path.join(a.source, cpu)
        dst_dir = os.path.join(a.dest, cpu)
        os.makedirs(dst_dir, exist_ok=True)
        for name in sorted(os.listdir(src_dir)):
            if name.endswith(suffix):
                take(os.path.join(src_dir, name), os.path.join(dst_dir, name), count)
        shutil.copyfile(os.path.join(src_dir, "LICENSE"), os.path.join(dst_dir, "LICENSE"))


if __name__ == "__main__":
    main()
