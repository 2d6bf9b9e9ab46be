#!/usr/bin/env bash
# --verify on the project's ROM set: every translated routine is run again in the interpreter
# and compared. The demo's six screens pass without a mismatch and almost everything runs as
# native code; with --interp nothing is translated, so no block is checked.
set -uo pipefail
: "${HALVORN:?}" "${HALVORN_ROM_DIR:?}" "${HALVORN_SOURCE_DIR:?}"
. "$(dirname "$0")/../helpers/e2e_common.sh"
declare -A len rms

# run NAME ARGS...: a headless run on the ROM set that must end with status 0
run() {
  local name=$1; shift
  "$HALVORN" --headless --rom-path "$HALVORN_ROM_DIR" "$@" >"$work/$name.out" 2>"$work/$name.err"
  local got=$?
  [ "$got" -eq 0 ] || fail "$name: status $got; stderr: $(head -c 600 "$work/$name.err")"
}

# All six screens of the demo (the last starts near frame 1,300).
frames=1600

run native --frames "$frames" --verify
line=$(grep '^\[verify\] ' "$work/native.err")
[[ "$line" =~ ^\[verify\]\ ([0-9]+)\ blocks\ checked,\ 0\ mismatches$ ]] ||
  fail "native: verification line [$line]; stderr: $(head -c 2000 "$work/native.err")"
[ "${BASH_REMATCH[1]:-0}" -gt 0 ] || fail "native: no block checked"
grep -q '^\[halvorn\] swc12: [1-9][0-9]* recompiled entry points$' "$work/native.err" ||
  fail "native: no recompiled entry points at start-up: $(head -3 "$work/native.err")"
share=$(sed -n 's/^\[exec\] .*(\([0-9.]*\)% native).*/\1/p' "$work/native.err")
awk -v s="$share" 'BEGIN { exit !(s >= 99.0) }' || fail "native: native share ${share}% under 99%"
# The totals come first among the closing statistics, before the "[exec]" line.
order=$(grep -E '^\[(verify|exec)\] ' "$work/native.err" | head -2 | cut -d' ' -f1 | tr '\n' ' ')
[ "$order" = "[verify] [exec] " ] || fail "native: statistics in the order [$order]"

run interp --frames 600 --verify --interp
grep -qxF '[verify] 0 blocks checked, 0 mismatches' "$work/interp.err" ||
  fail "interp: $(cat "$work/interp.err")"

run plain --frames 60
grep -q '^\[verify\]' "$work/plain.err" && fail "plain: verification line without --verify"

# The demo's kept entry list covers what a run finds: merging a run's misses into a copy of
# it adds nothing.
cp "$HALVORN_SOURCE_DIR/roms/swc12_entries.txt" "$work/entries.txt"
run misses --frames "$frames" --dump-misses "$work/entries.txt"
diff -q "$HALVORN_SOURCE_DIR/roms/swc12_entries.txt" "$work/entries.txt" >/dev/null ||
  fail "the demo found entry points that roms/swc12_entries.txt lacks: $(diff "$HALVORN_SOURCE_DIR/roms/swc12_entries.txt" "$work/entries.txt" | head -5)"

# Routines made from one ROM set never run against another: one changed byte in the program
# ROM gives one warning line and an interpreter-only run.
mkdir "$work/other"
cp "$HALVORN_ROM_DIR"/*.bin "$work/other/"
printf '\x5A' | dd of="$work/other/swc12-prog1.bin" bs=1 seek=$((0x0FFFF0)) conv=notrunc status=none
"$HALVORN" --headless --rom-path "$work/other" --frames 30 >/dev/null 2>"$work/other.err" ||
  fail "other ROMs: status $?"
[ "$(grep -c '^warning: ' "$work/other.err")" -eq 1 ] &&
  grep -qxF 'warning: the translated routines were made from other ROMs than these; running interpreter only' "$work/other.err" ||
  fail "other ROMs: warning lines: $(cat "$work/other.err")"
grep -qxF '[halvorn] swc12: 0 recompiled entry points, interpreter only' "$work/other.err" ||
  fail "other ROMs: start-up line: $(cat "$work/other.err")"
grep -q '0 native instructions\|native instructions 0,' "$work/other.err" ||
  fail "other ROMs: native code ran: $(grep '^\[exec\]' "$work/other.err")"

# Translated and interpreted, the demo shows the same pictures. The first screen's calendar
# row shows the wall clock, which moves between the two runs, and is left out. The raster bars
# are not compared: which bar colour a line gets depends on the time the video timer's
# interrupt is taken, after the running routine in translated code and after the current
# instruction in the interpreter.
for mode in native interp; do
  args=(--frames 1200 --wav "$work/$mode.wav")
  for f in 100 400 640 880 1120; do args+=(--screenshot "$f:$work/$mode-$f.png"); done
  [ "$mode" = interp ] && args+=(--interp)
  run "out-$mode" "${args[@]}"
done
for f in 100 400 640 880 1120; do
  for mode in native interp; do
    convert "$work/$mode-$f.png" -fill black -draw 'rectangle 0,93 319,104' "$work/$mode-$f.ppm"
  done
  cmp -s "$work/native-$f.ppm" "$work/interp-$f.ppm" || fail "frame $f differs translated and interpreted"
done
# The sound: the same length to a frame and the same level; the commands reach the sound
# processor at slightly other cycles, since translated code charges its own fixed costs.
for mode in native interp; do
  len[$mode]=$(soxi -s "$work/$mode.wav")
  rms[$mode]=$(sox "$work/$mode.wav" -n stat 2>&1 | sed -n 's/^RMS     amplitude: *//p')
done
awk -v a="${len[native]}" -v b="${len[interp]}" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(a > 0 && d <= 4096) }' ||
  fail "WAV lengths ${len[native]} and ${len[interp]}"
awk -v a="${rms[native]}" -v b="${rms[interp]}" 'BEGIN { r = a / b; exit !(a > 0 && r > 0.9 && r < 1.1) }' ||
  fail "WAV levels ${rms[native]} and ${rms[interp]}"

finish "verify on the ROM set"
