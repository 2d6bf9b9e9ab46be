#!/usr/bin/env bash
# Host instructions per guest instruction of the 68000 interpreter, counted by callgrind on a
# fixed number of passes of the benchmark's instruction mix (bench/m68k_mix.s). Only what runs
# inside bench_run_mix is counted: the interpreter with its memory functions, not the set-up.
#
#   bench/callgrind_m68k.sh [path/to/m68k_interp_bench] [passes]
#
# The callgrind output is kept in the benchmark's folder (callgrind.out.m68k) for
# callgrind_annotate.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bench="${1:-$here/../build/bench/m68k_interp_bench}"
passes="${2:-200}"
if [ ! -x "$bench" ]; then
  echo "error: $bench is not built (cmake --build build --target m68k_interp_bench)" >&2
  exit 1
fi
out="$(dirname "$bench")/callgrind.out.m68k"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect=bench_run_mix \
  "$bench" --passes "$passes" > "$log" 2> "$log.err" || { cat "$log" "$log.err" >&2; rm -f "$log.err"; exit 1; }
rm -f "$log.err"
guest=$(sed -n 's/^guest instructions: //p' "$log")
host=$(sed -n 's/^totals: //p; s/^summary: //p' "$out" | head -n 1 | awk '{print $1}')
if [ -z "$guest" ] || [ -z "$host" ] || [ "$guest" -eq 0 ]; then
  echo "error: no counts (guest '$guest', host '$host')" >&2
  exit 1
fi
echo "guest instructions: $guest"
echo "host instructions:  $host"
awk -v h="$host" -v g="$guest" 'BEGIN { printf "host instructions per guest instruction: %.1f\n", h / g }'
