#!/usr/bin/env bash
# The program in a real window: a virtual X server with a window manager, SDL's X11 video
# driver and dummy audio driver; Escape, sent with xdotool, ends the run with status 0, and
# Ctrl+C (SIGINT) ends it after the frame with status 130.
set -uo pipefail
: "${HALVORN:?}" "${HALVORN_ROM_DIR:?}" "${HALVORN_BUILD_DIR:?}"
. "$(dirname "$0")/../helpers/xvfb_session.sh"
openbox --sm-disable >"$work/wm.log" 2>&1 &
pids+=($!)
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for 30 wm_running || fail "the window manager did not start: $(cat "$work/wm.log")"

# The window at scale 2; Escape after about 60 frames of the game.
"$HALVORN" --rom-path "$HALVORN_ROM_DIR" --scale 2 --screenshot "60:$work/s60.png" 2>"$work/run.err" &
prog=$!
pids+=($prog)
wid=$(find_window "$prog" 'Steelwind Clash' 60) || fail "no window: $(cat "$work/run.err")"
geometry=$(timeout 10 xdotool getwindowgeometry "$wid" | grep Geometry | awk '{print $2}')
[ "$geometry" = 640x448 ] || fail "window geometry $geometry at scale 2"
wait_for 60 grep -q "frame 60 -> " "$work/run.err" || fail "the run did not reach frame 60"
window_alive "$wid" || fail "the window went away: $(cat "$work/run.err")"
timeout 10 xdotool windowfocus --sync "$wid" || fail "cannot focus the window"
timeout 10 xdotool key Escape || fail "cannot send Escape"
wait_pid "$prog" 30
status=$?
[ $status -eq 0 ] || fail "Escape: status $status: $(cat "$work/run.err")"
grep -q '^\[halvorn\] swc12: ' "$work/run.err" || fail "no start-up line: $(cat "$work/run.err")"
grep -q '^warning: no sound' "$work/run.err" && fail "no sound with the dummy driver"

# The window shows the frame buffer: a grab of it at scale 1 is one of the frames saved
# around that moment, pixel for pixel.
shots=()
for f in $(seq 100 163); do shots+=(--screenshot "$f:$work/s$f.png"); done
"$HALVORN" --rom-path "$HALVORN_ROM_DIR" --scale 1 "${shots[@]}" 2>"$work/run2.err" &
prog=$!
pids+=($prog)
wid=$(find_window "$prog" 'Steelwind Clash' 60) || fail "no window: $(cat "$work/run2.err")"
wait_for 60 grep -q "frame 105 -> " "$work/run2.err" || fail "the run did not reach frame 105"
window_alive "$wid" || fail "the window went away: $(cat "$work/run2.err")"
timeout 30 import -window "$wid" "$work/window.png" || fail "cannot grab the window"
timeout 10 xdotool windowfocus --sync "$wid" && timeout 10 xdotool key Escape
wait_pid "$prog" 30 || fail "second run: status $?"
convert "$work/window.png" -depth 8 "rgb:$work/window.rgb" || fail "cannot read the grab"
png_decode="${HALVORN_BUILD_DIR:-}/tests/png_decode"
found=""
for f in $(seq 100 163); do
  [ -e "$work/s$f.png" ] || continue
  "$png_decode" "$work/s$f.png" | tail -c +9 >"$work/s$f.rgb"
  cmp -s "$work/window.rgb" "$work/s$f.rgb" && found=$f
done
[ -n "$found" ] || fail "the window's picture matches none of frames 100-163"

# Ctrl+C in a window run without --frames: the frame ends, the end lines come, status 130.
"${signals_default[@]}" "$HALVORN" --rom-path "$HALVORN_ROM_DIR" --scale 1 --screenshot "30:$work/s30.png" 2>"$work/run3.err" &
prog=$!
pids+=($prog)
find_window "$prog" 'Steelwind Clash' 60 >/dev/null || fail "no window: $(cat "$work/run3.err")"
wait_for 60 grep -q "frame 30 -> " "$work/run3.err" || fail "the run did not reach frame 30"
kill -INT "$prog"
wait_pid "$prog" 30
status=$?
[ $status -eq 130 ] || fail "Ctrl+C: status $status: $(cat "$work/run3.err")"
grep -q '^\[halvorn\] stopped by signal 2 after [0-9]* frames$' "$work/run3.err" ||
  fail "Ctrl+C: $(cat "$work/run3.err")"
grep -q '^\[exec\] native blocks' "$work/run3.err" || fail "Ctrl+C: no end lines"
echo "host window: all cases passed (window showed frame $found)"
