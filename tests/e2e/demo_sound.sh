#!/usr/bin/env bash
# The demo's sound in the WAV file of a headless run, read back by sox. The audio trace tells
# in which frame the demo sent each sound command; the file must be silent before the first
# one, have sound right after each one, and the ADPCM-B string note (220 Hz) must hold its
# pitch while it plays alone.
set -uo pipefail
: "${HALVORN:?}" "${HALVORN_ROM_DIR:?}"
. "$(dirname "$0")/../helpers/e2e_common.sh"

frames=500
fps=59.185606
JQ_AUDIO_TRACE=1 "$HALVORN" --rom-path "$HALVORN_ROM_DIR" --headless --frames $frames \
  --wav "$work/demo.wav" 2>"$work/run.err"
status=$?
[ $status -eq 0 ] || { echo "FAIL: run: status $status: $(tail -5 "$work/run.err")"; exit 1; }

[ "$(soxi -r "$work/demo.wav")" = 55555 ] || fail "rate: $(soxi -r "$work/demo.wav")"
[ "$(soxi -c "$work/demo.wav")" = 2 ] || fail "channels"
[ "$(soxi -b "$work/demo.wav")" = 16 ] || fail "bits"
samples=$(soxi -s "$work/demo.wav")
# one stereo frame per 216 master clocks, 202,752 / 216 per video frame; the switch to the
# game's sound program restarts the sound side, which makes no frames for the time since the
# ring was last filled (less than a video frame)
expect=$(( frames * 202752 / 216 ))
[ "$samples" -le $(( expect + 1 )) ] && [ "$samples" -ge $(( expect - 939 )) ] \
  || fail "length: $samples stereo frames for $frames video frames, $expect expected"

# RMS of one side over [start, start + length) seconds
rms() { sox "$work/demo.wav" -n trim "$1" "$2" remix "$3" stat 2>&1 | awk '/RMS +amplitude/ {print $3}'; }
at() { awk -v f="$1" -v d="$2" -v r=$fps 'BEGIN { printf "%.3f", f / r + d }'; }

# the commands that make sound, as the game's program got them: "<command> <frame>"
grep -E '^\[audio\] cmd (2[0-2]|3[01]|4[04]|60) frame [0-9]+ bios=0$' "$work/run.err" \
  | awk '{print $3, $5}' >"$work/sounds"
for c in 20 30 40 31 44 60; do
  grep -q "^$c " "$work/sounds" || fail "the demo never asked for sound $c"
done
first=$(head -1 "$work/sounds" | cut -d' ' -f2)
if [ -n "$first" ]; then
  quiet=$(at "$first" -0.2)
  for side in 1 2; do
    r=$(rms 0 "$quiet" $side)
    awk -v r="$r" 'BEGIN { exit !(r < 0.0005) }' || fail "sound before the first command: RMS $r"
  done
fi
while read -r cmd frame; do
  for side in 1 2; do
    r=$(rms "$(at "$frame" 0.05)" 0.3 $side)
    awk -v r="$r" 'BEGIN { exit !(r > 0.003) }' || fail "command $cmd at frame $frame, side $side: RMS $r"
  done
done <"$work/sounds"

# The held note, from 10 frames after its command, for 0.6 s.
held=$(grep '^60 ' "$work/sounds" | head -1 | cut -d' ' -f2)
if [ -n "$held" ]; then
  sox "$work/demo.wav" -t raw -e signed -b 16 -c 1 "$work/held.raw" trim "$(at "$held" 0.17)" 0.6 remix 1
  python3 - "$work/held.raw" <<'PY' || fail "pitch of the held note"
import struct, sys
data = open(sys.argv[1], "rb").read()
x = struct.unpack("<%dh" % (len(data) // 2), data)
rate, n = 55555, 8192
mean = sum(x[:n]) / n
x = [v - mean for v in x[:n + 600]]
# the lag of the strongest autocorrelation between 120 and 400 Hz
best, best_lag = None, 0
for lag in range(rate // 400, rate // 120):
    c = sum(x[i] * x[i + lag] for i in range(0, n, 2))
    if best is None or c > best:
        best, best_lag = c, lag
f = rate / best_lag
print("held note: %.1f Hz" % f)
sys.exit(0 if abs(f - 220.0) < 4 else 1)
PY
fi

finish "demo sound"
