#!/usr/bin/env bash
# What translation costs for one library of translated routines: the translator's own time,
# the compile time of the generated units, and the size of the code they make per guest
# instruction. By default the program's routines (swc12_routines: the project's ROM set with
# roms/swc12_entries.txt, unless the build was configured with HALVORN_ROM_PATH); mix_routines
# is the instruction mix of m68k_translated_bench.
#
#   bench/translation_cost.sh [BUILD] [LIBRARY]
#
# The translator runs into a scratch folder. The units are compiled one at a time by the
# build itself (their sources touched first, so that it compiles them again with its own
# flags); a file holding only the units' includes, compiled the same way, gives the fixed
# cost of each unit, so that the time per 1,000 routines beyond it can be told apart. The
# code size is the .text of the units' objects.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
lib="${2:-swc12_routines}"
units="$build/translated/$lib"
objects="$(dirname "$(find "$build" -path "*/$lib.dir/*" -name unit_00.cpp.o | head -n 1)")"
for need in "$build/translator/halvorn_translate" "$units/unit_00.cpp" "$objects/unit_00.cpp.o"; do
  [ -e "$need" ] || { echo "error: $need is not built (cmake --build ${1:-build})" >&2; exit 1; }
done
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# The translator as the build runs it: the same ROM set and lists, from the build's command.
python3 - "$build" "$lib" > "$tmp/args" <<'EOF'
import shlex, sys
build, lib = sys.argv[1], sys.argv[2]
for line in open(build + "/build.ninja"):
    if "halvorn_translate" in line and "translated/" + lib + " " in line + " ":
        for command in line.split("&&"):
            words = shlex.split(command)
            if words and words[0].endswith("/halvorn_translate"):
                out = words.index("--out")
                print("\n".join(words[1:out] + words[out + 2:]))
                sys.exit(0)
EOF
[ -s "$tmp/args" ] || { echo "error: no translator command for $lib in $build/build.ninja" >&2; exit 1; }
mapfile -t args < "$tmp/args"
mkdir "$tmp/out"
"$build/translator/halvorn_translate" "${args[@]}" --out "$tmp/out" 2> "$tmp/translate.log" ||
  { cat "$tmp/translate.log" >&2; exit 1; }
line="$(grep '^\[translate\]' "$tmp/translate.log")"
read -r routines insns ms < <(sed -n 's/.*, \([0-9]*\) routines, \([0-9]*\) guest instructions translated, \([0-9]*\) ms/\1 \2 \3/p' <<< "$line")

# The units compiled again, one at a time; the times are processor time (user and system),
# which a busy machine disturbs less than the clock.
touch "$units"/*.cpp
files=$(ls "$units"/*.cpp | wc -l)
/usr/bin/time -f "%U %S" -o "$tmp/time" cmake --build "$build" --target "$lib" -j 1 > "$tmp/build.log"
compile=$(awk '{ printf "%.2f", $1 + $2 }' "$tmp/time")

# The fixed cost: the includes of a unit alone, with a unit's own compile command, 5 times.
python3 - "$build" "$units/unit_00.cpp" "$tmp/empty.cpp" "$tmp/empty.o" > "$tmp/cc" <<'EOF'
import json, shlex, sys
build, unit, empty, out = sys.argv[1:]
for e in json.load(open(build + "/compile_commands.json")):
    if e["file"] == unit:
        words = shlex.split(e["command"])
        words[words.index("-o") + 1] = out
        words[words.index("-c") + 1] = empty
        print("\n".join(words))
EOF
mapfile -t cc < "$tmp/cc"
grep '^#include' "$units/unit_00.cpp" > "$tmp/empty.cpp"
(cd "$build" && /usr/bin/time -f "%U %S" -o "$tmp/time" \
  bash -c 'for _ in 1 2 3 4 5; do "$@" || exit 1; done' compile "${cc[@]}")
empty=$(awk '{ printf "%.3f", ($1 + $2) / 5 }' "$tmp/time")

text=$(size -A "$objects"/*.o | awk '$1 ~ /^\.text/ { sum += $2 } END { print sum }')

echo "$line"
awk -v r="$routines" -v ms="$ms" 'BEGIN { printf "translator: %d ms for %d routines, %.0f ms per 1,000 routines\n", ms, r, ms * 1000 / r }'
awk -v t="$compile" -v f="$files" -v e="$empty" -v r="$routines" 'BEGIN {
  printf "compile: %.2f s of processor time for %d files (%.2f s each of it for the includes alone); ", t, f, e
  printf "%.1f s per 1,000 routines beyond that\n", (t - f * e) * 1000 / r }'
awk -v b="$text" -v g="$insns" 'BEGIN { printf "code: %d bytes of .text for %d guest instructions, %.0f bytes per guest instruction\n", b, g, b / g }'
