#!/usr/bin/env bash
# scripts/translate on a copy of the project's ROM set, in folders whose names hold spaces:
# the rounds it reports, the native share it reaches, the program whose path it prints, a
# second call that finds nothing new, and the program refusing its routines on other ROMs.
# Builds a whole program into a scratch folder: about a minute on 8 cores.
set -uo pipefail
: "${HALVORN_ROM_DIR:?}" "${HALVORN_SOURCE_DIR:?}"
. "$(dirname "$0")/../helpers/e2e_common.sh"
translate="$HALVORN_SOURCE_DIR/scripts/translate"

roms="$work/rom set"
build="$work/build native"
mkdir -p "$roms"
cp "$HALVORN_ROM_DIR"/*.bin "$roms/"

# native_share LINE: the share of a "round N: NN.NN% native" line, as a whole percentage.
native_share() { sed -n 's/^round [0-9]*: \([0-9]*\)\.[0-9]*% native.*/\1/p' <<< "$1"; }

# Bad input: a clear message and nothing built.
for bad in "$work/no such folder" "$work"; do
  bash "$translate" "$bad" "$work/unused" >"$work/bad.out" 2>"$work/bad.err"
  got=$?
  [ "$got" -eq 1 ] || fail "'$bad': status $got, expected 1"
  grep -q '^error: ' "$work/bad.err" || fail "'$bad': no error line; stderr: $(cat "$work/bad.err")"
  [ -e "$work/unused/host/halvorn" ] && fail "'$bad': a program was built"
done

bash "$translate" "$roms" "$build" >"$work/first.out" 2>"$work/first.err"
got=$?
[ "$got" -eq 0 ] || fail "first call: status $got; stderr: $(tail -c 1500 "$work/first.err")"
rounds=$(grep -c '^round ' "$work/first.out")
[ "$rounds" -ge 2 ] || fail "first call: $rounds rounds reported, expected at least 2 from an empty list: $(cat "$work/first.out")"
expected=1
while read -r word number rest; do
  [ "$number" = "$expected:" ] || fail "rounds out of order: round $number after $((expected - 1))"
  expected=$((expected + 1))
done < <(grep '^round ' "$work/first.out")
head -n 1 "$work/first.out" | grep -q 'the list grew from 0 to [1-9]' ||
  fail "round 1 did not grow the list: $(head -n 1 "$work/first.out")"
last=$(grep '^round ' "$work/first.out" | tail -n 1)
grep -q 'no new entry point' <<< "$last" || fail "the last round found new entry points: $last"
share=$(native_share "$last")
[ -n "$share" ] && [ "$share" -ge 99 ] || fail "final native share below 99%: $last"
program=$(tail -n 1 "$work/first.out")
[ "$program" = "$build/host/halvorn" ] || fail "printed path [$program], expected [$build/host/halvorn]"
[ -x "$program" ] || fail "$program is no program"
sort -c "$build/entries.txt" || fail "the merged list is not sorted"

# The program it made runs on that ROM set natively.
"$program" --headless --rom-path "$roms" --frames 600 >"$work/run.out" 2>"$work/run.err"
got=$?
[ "$got" -eq 0 ] || fail "the program: status $got; stderr: $(head -c 600 "$work/run.err")"
grep -q '^\[halvorn\] swc12: [1-9][0-9]* recompiled entry points$' "$work/run.err" ||
  fail "the program holds no routines: $(head -n 5 "$work/run.err")"
grep -q '^warning:' "$work/run.err" && fail "the program warned: $(grep '^warning:' "$work/run.err")"
run_share=$(sed -n 's/^\[exec\] .*(\([0-9]*\)\.[0-9]*% native).*/\1/p' "$work/run.err")
[ -n "$run_share" ] && [ "$run_share" -ge 99 ] || fail "the program's own run: $(grep '^\[exec\]' "$work/run.err")"

# A second call goes on from the list: one round, nothing new, the same program.
bash "$translate" "$roms" "$build" >"$work/second.out" 2>"$work/second.err"
got=$?
[ "$got" -eq 0 ] || fail "second call: status $got; stderr: $(tail -c 1500 "$work/second.err")"
[ "$(grep -c '^round ' "$work/second.out")" -eq 1 ] || fail "second call: $(cat "$work/second.out")"
grep -q '^round 1: .*no new entry point' "$work/second.out" || fail "second call found entry points: $(cat "$work/second.out")"
[ "$(tail -n 1 "$work/second.out")" = "$program" ] || fail "second call printed $(tail -n 1 "$work/second.out")"

# The bound: with the list emptied and one round allowed, the round grows the list again, the
# program is built with the list as it stands and a warning says that the rounds ran out.
# (How many entry points a run finds varies a little: the game reads the calendar.)
: > "$build/entries.txt"
HALVORN_TRANSLATE_ROUNDS=1 bash "$translate" "$roms" "$build" >"$work/bound.out" 2>"$work/bound.err"
got=$?
[ "$got" -eq 0 ] || fail "one round: status $got; stderr: $(tail -c 1500 "$work/bound.err")"
[ "$(grep -c '^round ' "$work/bound.out")" -eq 1 ] || fail "one round: $(cat "$work/bound.out")"
grep -q '^round 1: .*the list grew from 0 to [1-9]' "$work/bound.out" ||
  fail "one round: the list did not grow: $(cat "$work/bound.out")"
grep -q '^warning: still finding entry points after 1 rounds' "$work/bound.err" ||
  fail "one round: no warning; stderr: $(cat "$work/bound.err")"
[ "$(tail -n 1 "$work/bound.out")" = "$program" ] || fail "one round printed $(tail -n 1 "$work/bound.out")"
"$program" --headless --rom-path "$roms" --frames 600 >"$work/run2.out" 2>"$work/run2.err"
grep -qE '^\[exec\] .*\((99|100)\.[0-9]*% native\)' "$work/run2.err" ||
  fail "after one round the program was not built with the grown list: $(grep '^\[exec\]' "$work/run2.err")"

# On a ROM set with one byte of the program changed the routines are left alone.
other="$work/other roms"
cp -r "$roms" "$other"
printf '\x5a' | dd of="$other/swc12-prog1.bin" bs=1 seek=$((0xFFFFF)) conv=notrunc status=none
"$program" --headless --rom-path "$other" --frames 60 >"$work/other.out" 2>"$work/other.err"
got=$?
[ "$got" -eq 0 ] || fail "other ROMs: status $got; stderr: $(head -c 600 "$work/other.err")"
grep -qxF 'warning: the translated routines were made from other ROMs than these; running interpreter only' \
  "$work/other.err" || fail "other ROMs: no warning; stderr: $(head -n 5 "$work/other.err")"
grep -q '^\[halvorn\] swc12: .*interpreter only' "$work/other.err" ||
  fail "other ROMs: not interpreter only: $(grep '^\[halvorn\]' "$work/other.err")"
grep -q '(0.00% native)' "$work/other.err" || fail "other ROMs ran natively: $(grep '^\[exec\]' "$work/other.err")"

finish "translate a ROM set"
