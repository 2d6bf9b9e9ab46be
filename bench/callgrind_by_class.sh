#!/usr/bin/env bash
# Where the translated mix's host instructions go, by guest instruction class: for each class
# (the mnemonic with its size suffix; the Bcc, DBcc and Scc forms one class each) the guest
# instructions executed, the host instructions callgrind counts on their lines of the
# generated units and in the functions called from those lines (the "in calls" part), those
# per guest instruction and their share of the whole; then the rest of the units (the
# routines' frames, entry switches and exits) and what runs outside them inside
# bench_run_translated (the dispatcher). The total is callgrind_translated.sh's translated
# figure for the same passes. Host instructions follow the compiler's line tables, so work
# the compiler merges across two guest instructions counts on one of them (a compare tested
# by the branch after it counts on the branch).
#
#   bash bench/callgrind_by_class.sh [BUILD] [PASSES]        (default: build, 200 passes)
#
# It builds m68k_translated_bench_lines in BUILD, the benchmark with line tables in its units
# (the same code), counts the guest addresses of the passes in the interpreter and keeps the
# callgrind output in BUILD/bench/callgrind_by_class/ for callgrind_annotate.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(realpath -m "${1:-$here/../build}")"
passes="${2:-200}"
. "$here/callgrind_count.sh"
out="$build/bench/callgrind_by_class"
mkdir -p "$out"
if ! cmake --build "$build" -j "$(( $(nproc) / 2 + 1 ))" --target m68k_translated_bench_lines \
    > "$out/build.log" 2>&1; then
  cat "$out/build.log" >&2
  exit 1
fi
bench="$build/bench/m68k_translated_bench_lines"
"$bench" --count-pcs "$passes" > "$out/pcs.txt"
callgrind_options=(--dump-instr=yes)
callgrind_count "$out/callgrind.out" bench_run_translated "$bench" --passes "$passes" translated
echo "$passes passes: $guest guest instructions, $host host instructions"
python3 "$here/callgrind_by_class.py" "$out/callgrind.out" "$out/pcs.txt" \
  "$build/translated/mix_routines" "$bench" "$guest"
