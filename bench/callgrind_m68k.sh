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
. "$(dirname "$0")/callgrind_count.sh"
bench_and_passes m68k_interp_bench "$@"
callgrind_count "$(dirname "$bench")/callgrind.out.m68k" bench_run_mix "$bench" --passes "$passes"
echo "guest instructions: $guest"
echo "host instructions:  $host"
echo "host instructions per guest instruction: $(per_guest)"
