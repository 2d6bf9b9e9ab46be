#!/usr/bin/env bash
# --verify on the project's ROM set: the run goes through and prints the verification totals
# with the statistics at the end. While the program holds no translated routine everything is
# interpreted, so no block is checked and none mismatches.
set -uo pipefail
: "${HALVORN:?}" "${HALVORN_ROM_DIR:?}"
. "$(dirname "$0")/../helpers/e2e_common.sh"

# run NAME ARGS...: a headless run on the ROM set that must end with status 0
run() {
  local name=$1; shift
  "$HALVORN" --headless --rom-path "$HALVORN_ROM_DIR" "$@" >"$work/$name.out" 2>"$work/$name.err"
  local got=$?
  [ "$got" -eq 0 ] || fail "$name: status $got; stderr: $(head -c 600 "$work/$name.err")"
}

totals='[verify] 0 blocks checked, 0 mismatches'

for mode in default interp; do
  args=(--frames 600 --verify)
  [ "$mode" = interp ] && args+=(--interp)
  run "$mode" "${args[@]}"
  grep -qxF "$totals" "$work/$mode.err" || fail "$mode: no line [$totals]; stderr: $(cat "$work/$mode.err")"
  [ "$(grep -c '^\[verify\]' "$work/$mode.err")" -eq 1 ] || fail "$mode: more than the totals line from verification"
  # The totals come first among the closing statistics, before the "[exec]" line.
  order=$(grep -E '^\[(verify|exec)\] ' "$work/$mode.err" | head -2 | cut -d' ' -f1 | tr '\n' ' ')
  [ "$order" = "[verify] [exec] " ] || fail "$mode: statistics in the order [$order]"
done

run plain --frames 60
grep -q '^\[verify\]' "$work/plain.err" && fail "plain: verification line without --verify"

finish "verify on the ROM set"
