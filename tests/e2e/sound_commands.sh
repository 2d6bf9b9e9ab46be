#!/usr/bin/env bash
# The demo's sound commands in the real program on the project's ROM set: the audio trace
# shows the start-up rounds to the system's and then the game's sound program with the switch
# between them, and the status lines show the game's program answering the timer count ($03)
# with a count that rises about 60 a second.
set -uo pipefail
: "${HALVORN:?}" "${HALVORN_ROM_DIR:?}"
. "$(dirname "$0")/../helpers/e2e_common.sh"

JQ_AUDIO_TRACE=1 "$HALVORN" --rom-path "$HALVORN_ROM_DIR" --headless --frames 400 \
  >"$work/out" 2>"$work/err"
status=$?
[ $status -eq 0 ] || fail "status $status: $(head -c 600 "$work/err")"

# The start-up rounds: command and ROM, in order, then the switch.
want="01 bios=1
02 bios=1
10 bios=1
13 bios=1
19 bios=1
20 bios=1
21 bios=1
05 bios=1
select cart
01 bios=0
02 bios=0
11 bios=0
12 bios=0
1E bios=0
20 bios=0
23 bios=0
05 bios=0
03 bios=0"
got=$(grep -E '^\[audio\] (cmd|select)' "$work/err" | head -18 |
      sed -E 's/^\[audio\] cmd ([0-9A-F]{2}) frame [0-9]+ (bios=[01])$/\1 \2/;
              s/^\[audio\] select (cart|BIOS) frame [0-9]+$/select \1/')
[ "$got" = "$want" ] || fail "start-up commands were
$got
expected
$want"

# The timer count answered to $03 in the status lines 60 frames apart: 60.7 ticks a line.
counts=$(grep -E '^\[audio\] f=(180|240|300|360) .* bios=0 .* cmd=03 rpy=' "$work/err" |
         sed -E 's/.* rpy=([0-9A-F]{2}) .*/\1/')
[ "$(echo "$counts" | grep -c .)" -ge 2 ] || fail "too few status lines with the count: $counts"
prev=""
for c in $counts; do
  v=$((16#$c))
  if [ -n "$prev" ]; then
    d=$(( (v - prev + 256) % 256 ))
    [ $d -ge 58 ] && [ $d -le 63 ] || fail "timer count rose by $d in 60 frames ($counts)"
  fi
  prev=$v
done
grep -q '^\[audio\] f=360 .*banks=0F000/0E000/0C000/08000' "$work/err" ||
  fail "bank windows not back at the driver's setting: $(grep '^\[audio\] f=360' "$work/err")"

finish "sound commands"
