#!/usr/bin/env bash
# A reduced game-sized program (bench/game_scale.py with about 2,000 entry points), translated
# and built into a program of its own (by this test), runs under verification: every routine it runs is run
# again in the interpreter without a mismatch, almost everything runs as native code, and the
# entry list the generator wrote leaves no entry point for a run to find.
set -uo pipefail
: "${HALVORN_GAME_SCALE:?}" "${HALVORN_GAME_SCALE_ROMS:?}" "${HALVORN_BUILD_DIR:?}"
. "$(dirname "$0")/../helpers/e2e_common.sh"
roms="$HALVORN_GAME_SCALE_ROMS"

# The program is not part of the default build: make it (ROM set, translation, 16 units).
if ! cmake --build "$HALVORN_BUILD_DIR" --target halvorn_game_scale_small >"$work/build.txt" 2>&1; then
  fail "the reduced game-sized program does not build: $(grep -m3 -E 'error|FAILED' "$work/build.txt")"
  finish "reduced game-sized program"
fi

want=$(wc -l <"$roms/entries.txt")
cp "$roms/entries.txt" "$work/entries.txt"
"$HALVORN_GAME_SCALE" --headless --rom-path "$roms" --frames 600 --verify \
  --dump-misses "$work/entries.txt" >"$work/run.out" 2>"$work/run.err"
status=$?
[ "$status" -eq 0 ] || fail "status $status; stderr: $(head -c 1000 "$work/run.err")"

entries=$(sed -n 's/^\[halvorn\] swc12: \([0-9]*\) recompiled entry points$/\1/p' "$work/run.err")
[ "${entries:-0}" -ge 2000 ] && [ "$entries" -gt "$want" ] ||
  fail "recompiled entry points: [${entries:-none}], the list alone has $want"
line=$(grep '^\[verify\] ' "$work/run.err")
[[ "$line" =~ ^\[verify\]\ ([0-9]+)\ blocks\ checked,\ 0\ mismatches$ ]] ||
  fail "verification: [$line]; $(grep -A3 mismatch "$work/run.err" | head -20)"
# Most of the program runs: a frame calls a slice of the code, 16 frames hold all of it.
[ "${BASH_REMATCH[1]:-0}" -ge 20000 ] || fail "only ${BASH_REMATCH[1]:-0} blocks checked"
share=$(sed -n 's/^\[exec\] .*(\([0-9.]*\)% native).*/\1/p' "$work/run.err")
awk -v s="$share" 'BEGIN { exit !(s >= 99.0) }' || fail "native share ${share}% under 99%"
diff -q "$roms/entries.txt" "$work/entries.txt" >/dev/null ||
  fail "the run found entry points the generated list lacks: $(diff "$roms/entries.txt" "$work/entries.txt" | head -5)"

finish "reduced game-sized program"
