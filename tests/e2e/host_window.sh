#!/usr/bin/env bash
# The program in a real window: a virtual X server with a window manager, SDL's X11 video
# driver and dummy audio driver; Escape, sent with xdotool, ends the run with status 0.
set -uo pipefail
: "${HALVORN:?}" "${HALVORN_ROM_DIR:?}" "${HALVORN_BUILD_DIR:?}"
. "$(dirname "$0")/../helpers/xvfb_session.sh"
openbox --sm-disable >"$work/wm.log" 2>&1 &
pids+=($!)
sleep 0.5

"$HALVORN" --rom-path "$HALVORN_ROM_DIR" --scale 2 2>"$work/run.err" &
prog=$!
pids+=($prog)
wid=$(timeout 20 xdotool search --sync --name '^Steelwind Clash$' | head -n1)
[ -n "$wid" ] || fail "no window: $(cat "$work/run.err")"
geometry=$(xdotool getwindowgeometry "$wid" | grep Geometry | awk '{print $2}')
[ "$geometry" = 640x448 ] || fail "window geometry $geometry at scale 2"
sleep 1   # about 60 frames of the game
timeout 10 xdotool windowfocus --sync "$wid" || fail "cannot focus the window"
xdotool key Escape
for _ in $(seq 100); do kill -0 "$prog" 2>/dev/null || break; sleep 0.05; done
kill -0 "$prog" 2>/dev/null && fail "Escape did not end the run"
wait "$prog"
status=$?
[ $status -eq 0 ] || fail "status $status: $(cat "$work/run.err")"
grep -q '^\[halvorn\] swc12: ' "$work/run.err" || fail "no start-up line: $(cat "$work/run.err")"
grep -q '^warning: no sound' "$work/run.err" && fail "no sound with the dummy driver"
# The window shows the frame buffer: a grab of it at scale 1 is one of the frames saved
# around that moment, pixel for pixel.
shots=()
for f in $(seq 100 163); do shots+=(--screenshot "$f:$work/s$f.png"); done
"$HALVORN" --rom-path "$HALVORN_ROM_DIR" --scale 1 "${shots[@]}" 2>"$work/run2.err" &
prog=$!
pids+=($prog)
wid=$(timeout 20 xdotool search --sync --name '^Steelwind Clash$' | head -n1)
[ -n "$wid" ] || fail "no window: $(cat "$work/run2.err")"
for _ in $(seq 600); do grep -q "frame 105 -> " "$work/run2.err" && break; sleep 0.02; done
grep -q "frame 105 -> " "$work/run2.err" || fail "the run did not reach frame 105"
import -window "$wid" "$work/window.png" || fail "cannot grab the window"
timeout 10 xdotool windowfocus --sync "$wid" && xdotool key Escape
wait "$prog" || fail "second run: status $?"
convert "$work/window.png" -depth 8 "rgb:$work/window.rgb" || fail "cannot read the grab"
png_decode="${HALVORN_BUILD_DIR:-}/tests/png_decode"
found=""
for f in $(seq 100 163); do
  [ -e "$work/s$f.png" ] || continue
  "$png_decode" "$work/s$f.png" | tail -c +9 >"$work/s$f.rgb"
  cmp -s "$work/window.rgb" "$work/s$f.rgb" && found=$f
done
[ -n "$found" ] || fail "the window's picture matches none of frames 100-163"
echo "host window: all cases passed (window showed frame $found)"
