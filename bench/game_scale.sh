#!/usr/bin/env bash
# The translator and the build of the translated units on a program of the game's size:
# makes the game-sized ROM set (bench/game_scale.py), configures a separate Release build of
# the program translated from it, builds it and prints each figure beside its target.
#
#   bash bench/game_scale.sh [BUILD]        (default: build-game-scale)
#
# GAME_SCALE_JOBS lists the job counts the units are compiled with, each from scratch
# (default: "8 $(nproc)"); GAME_SCALE_SIZE the bytes of code asked for (default: the
# generator's); GAME_SCALE_FRAMES the frames of the verified run (default 600).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$root/build-game-scale}")"
jobs_list="${GAME_SCALE_JOBS:-8 $(nproc)}"
frames="${GAME_SCALE_FRAMES:-600}"
roms="$build/game_scale_roms"
log="$build/game_scale_logs"
mkdir -p "$log"

say() { printf '%-34s %s\n' "$1" "$2"; }
ms_now() { date +%s%3N; }

size_args=()
[ -n "${GAME_SCALE_SIZE:-}" ] && size_args=(--size "$GAME_SCALE_SIZE")
python3 "$root/bench/game_scale.py" "$roms" "${size_args[@]}" >"$log/generate.txt"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHALVORN_BENCH=OFF \
  -DHALVORN_ROM_PATH="$roms" -DHALVORN_ENTRY_LISTS="$roms/entries.txt" >"$log/configure.txt"
# Everything the units need but the units themselves.
cmake --build "$build" -j "$(nproc)" --target halvorn_translate halvorn_lib >"$log/prepare.txt"
units_dir="$build/translated/swc12_routines"
objects_dir="$build/translator/CMakeFiles/swc12_routines.dir/__/translated/swc12_routines"
rm -rf "$units_dir" "$objects_dir"
cmake --build "$build" --target swc12_routines_sources -v >"$log/translate.txt" 2>&1
line=$(grep -o '\[translate\] .*' "$log/translate.txt")
[[ "$line" =~ ([0-9]+)\ entries,\ ([0-9]+)\ routines,\ ([0-9]+)\ guest\ instructions\ translated,\ ([0-9]+)\ ms ]] ||
  { echo "error: no translator summary in $log/translate.txt" >&2; exit 1; }
entries=${BASH_REMATCH[1]} routines=${BASH_REMATCH[2]} insns=${BASH_REMATCH[3]} xlat_ms=${BASH_REMATCH[4]}
program_end=$(sed -n 's/^program end *//p' "$log/generate.txt")

echo "== game-sized program (bench/game_scale.py) =="
say "program ends at" "$program_end"
say "entries" "$entries (at least 25,000)"
say "routines" "$routines"
# One row per entry in the table, each naming its routine.
grep -o 'swc12_routines::r_[0-9A-F]*' "$units_dir/entry_table.cpp" | sort | uniq -c |
  awk '{ n++; if ($1 > 1) { m++; me += $1 } if ($1 > mx) mx = $1 }
       END { printf "%-34s %d single-entry (%.1f%%), %d multi-entry with %d entries, at most %d\n",
             "routines by entries", n - m, 100 * (n - m) / n, m, me, mx }'
say "guest instructions translated" "$insns"
say "translator time" "$xlat_ms ms (under 30,000 ms)"
src=$(cat "$units_dir"/unit_*.cpp | wc -c)
table=$(wc -c <"$units_dir/entry_table.cpp")
say "generated source" "$src bytes in 16 units + $table bytes of entry table"
awk -v s="$src" -v n="$insns" 'BEGIN { printf "%-34s %.1f (at most 150)\n", "source bytes per guest instruction", s / n }'

for jobs in $jobs_list; do
  rm -rf "$objects_dir"
  if ! /usr/bin/time -f '%e %U %S' -o "$log/time-$jobs.txt" \
      cmake --build "$build" -j "$jobs" --target swc12_routines >"$log/compile-$jobs.txt" 2>&1; then
    echo "error: the units do not compile on $jobs jobs:" >&2
    grep -m5 -E 'error|FAILED' "$log/compile-$jobs.txt" >&2
    exit 1
  fi
  read -r wall user sys <"$log/time-$jobs.txt"
  awk -v w="$wall" -v u="$user" -v s="$sys" -v j="$jobs" -v r="$routines" 'BEGIN {
    printf "%-34s %.0f s wall, %.0f s CPU (wall under 600 s on 8 jobs)\n", "units compiled on " j " jobs", w, u + s
    printf "%-34s %.1f s (at most 15)\n", "CPU per 1,000 routines", (u + s) * 1000 / r }'
done
unit_flags=$(grep '^HALVORN_UNIT_FLAGS:' "$build/CMakeCache.txt" | cut -d= -f2-)
say "unit compiler options" "$unit_flags"
native=$(size -t "$objects_dir"/unit_*.o | tail -1 | awk '{ print $1 }')
say "native code of the units" "$native bytes"
awk -v b="$native" -v n="$insns" -v r="$routines" 'BEGIN {
  printf "%-34s %.1f (at most 60)\n", "native bytes per guest instruction", b / n
  printf "%-34s %.0f (the game: 34.5 MB / 28,125 = 1,227)\n", "native bytes per routine", b / r }'

cmake --build "$build" -j "$(nproc)" --target halvorn >"$log/link.txt"
halvorn="$build/host/halvorn"
start=$(ms_now)
"$halvorn" --headless --rom-path "$roms" --frames 1 >"$log/start.out" 2>"$log/start.err"
say "start-up to the first frame" "$(( $(ms_now) - start )) ms"
start=$(ms_now)
cmake --build "$build" --target halvorn >"$log/rebuild.txt"
say "rebuild with nothing changed" "$(( $(ms_now) - start )) ms (under 1,000 ms)"

"$halvorn" --headless --rom-path "$roms" --frames "$frames" --verify >"$log/verify.out" 2>"$log/verify.err" ||
  { echo "error: the verified run ended with status $?: $(tail -5 "$log/verify.err")" >&2; exit 1; }
say "verified run of $frames frames" "$(grep '^\[verify\] ' "$log/verify.err" | sed 's/^\[verify\] //')"
say "native share" "$(sed -n 's/^\[exec\] .*(\([0-9.]*% native\)).*/\1/p' "$log/verify.err")"
