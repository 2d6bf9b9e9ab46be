#!/usr/bin/env bash
# Host instructions per guest instruction of the translated routines and of the interpreter,
# both counted by callgrind in this run on the same number of passes of the same instruction
# mix (bench/m68k_mix.s). For the translated code only what runs inside bench_run_translated
# is counted: the dispatcher, the routines and the memory functions they call; for the
# interpreter what runs inside bench_run_mix.
#
#   bench/callgrind_translated.sh [path/to/m68k_translated_bench] [passes]
#
# The callgrind outputs are kept in the benchmark's folder (callgrind.out.translated,
# callgrind.out.interpreter) for callgrind_annotate.
set -euo pipefail
. "$(dirname "$0")/callgrind_count.sh"
bench_and_passes m68k_translated_bench "$@"
dir="$(dirname "$bench")"
for kind in translated interpreter; do
  function=bench_run_translated
  [ "$kind" = interpreter ] && function=bench_run_mix
  callgrind_count "$dir/callgrind.out.$kind" "$function" "$bench" --passes "$passes" "$kind"
  echo "$kind: $guest guest instructions, $host host instructions"
  declare "ratio_$kind=$(per_guest)"
done
echo "translated: $ratio_translated host instructions per guest instruction; interpreter: $ratio_interpreter"
