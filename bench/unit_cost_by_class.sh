#!/usr/bin/env bash
# What one guest instruction of each class costs in the generated units: native code bytes,
# generated source bytes and CPU seconds of compiling, each measured on one routine of 60
# copies of the instruction (then RTS), translated and compiled with the build's unit options.
#
#   bash bench/unit_cost_by_class.sh [BUILD]        (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$root/build}")"
translate="$build/translator/halvorn_translate"
[ -x "$translate" ] || { echo "error: $translate is not built" >&2; exit 1; }
read -r -a flags <<<"$(grep '^HALVORN_UNIT_FLAGS:' "$build/CMakeCache.txt" | cut -d= -f2- | tr ';' ' ')"
copies=60
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# class name | the instruction
classes=(
  "moveq|moveq #5,d1"
  "move register|move.l d1,d2"
  "add register|add.w d1,d2"
  "shift register|lsl.w #3,d1"
  "multiply|mulu.w d1,d2"
  "compare register|cmp.w d1,d2"
  "word load d16(An)|move.w 0x40(a5),d1"
  "word store d16(An)|move.w d1,0x40(a5)"
  "word store (An)+|move.w d1,(a0)+"
  "word store abs.l|move.w d1,0x10A000"
  "bit test memory|btst #3,0x41(a5)"
  "long load|move.l 0x40(a5),d1"
  "long store|move.l d1,0x40(a5)"
  "word read-modify-write|addq.w #1,0x40(a5)"
  "divide|divu.w #7,d2"
  "movem.l 4 registers|movem.l 0x40(a5),d1-d4"
)

printf '%-24s %-26s %10s %10s %12s\n' class instruction "native B" "source B" "compile ms"
for entry in "${classes[@]}"; do
  name=${entry%%|*} insn=${entry#*|}
  d="$work/c"; rm -rf "$d"; mkdir -p "$d/out"
  { printf '        .org 0\n        .long 0x10F000, start\n        .org 0x400\n'
    printf 'start:  lea 0x104000,a5\n        lea 0x104000,a0\n'
    for _ in $(seq "$copies"); do printf '        %s\n' "$insn"; done
    printf '        rts\n'; } >"$d/p.s"
  m68k-linux-gnu-as -m68000 --register-prefix-optional -o "$d/p.o" "$d/p.s"
  m68k-linux-gnu-ld -N -Ttext=0 -e 0 --no-warn-rwx-segments -o "$d/p.elf" "$d/p.o"
  m68k-linux-gnu-objcopy -O binary -j .text "$d/p.elf" "$d/p.bin"
  "$translate" --program "$d/p.bin" --out "$d/out" 2>/dev/null
  unit=$(grep -l '^void r_000400' "$d/out"/unit_*.cpp)
  /usr/bin/time -f '%U %S' -o "$d/time" c++ -I"$root" -std=c++20 "${flags[@]}" -c "$unit" -o "$d/u.o"
  read -r user sys <"$d/time"
  native=$(size "$d/u.o" | tail -1 | awk '{ print $1 }')
  source=$(sed -n '/^L_/,$p' "$unit" | wc -c)
  # The routine holds the two LEAs, the copies and the RTS.
  awk -v n="$((copies + 3))" -v b="$native" -v s="$source" -v t="$(echo "$user + $sys" | bc)" \
      -v c="$name" -v i="$insn" 'BEGIN { printf "%-24s %-26s %10.1f %10.1f %12.1f\n", c, i, b / n, s / n, 1000 * t / n }'
done
