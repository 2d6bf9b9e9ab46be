#!/usr/bin/env bash
# The window shows the same picture as the screenshot of the same frame: the demo's test card
# (still for about two seconds) is captured from the window under a virtual X server right after
# the program reports the screenshot of that frame, and the two are compared pixel by pixel.
set -uo pipefail
: "${HALVORN:?}" "${HALVORN_ROM_DIR:?}"
. "$(dirname "$0")/../helpers/xvfb_session.sh"

# The test card shows in palette bank 0 from frame 338 to 465; the screenshot comes early.
frame=380

"$HALVORN" --rom-path "$HALVORN_ROM_DIR" --scale 1 --frames $((frame + 60)) \
  --screenshot "$frame:$work/shot.png" 2>"$work/run.err" &
prog=$!
pids+=($prog)
wid=$(find_window "$prog" 'Steelwind Clash' 60) || fail "no window: $(cat "$work/run.err")"
shot_taken() {
  grep -q "frame $frame -> " "$work/run.err" && return 0
  kill -0 "$prog" 2>/dev/null || fail "the run ended early: $(cat "$work/run.err")"
  return 1
}
wait_for 120 shot_taken || fail "no screenshot of frame $frame"
window_alive "$wid" || fail "the window went away: $(cat "$work/run.err")"
timeout 30 import -window "$wid" "$work/window.png" || fail "cannot capture the window"
wait_pid "$prog" 60 || fail "status $?: $(cat "$work/run.err")"

size=$(identify -format '%wx%h' "$work/window.png")
[ "$size" = 320x224 ] || fail "window picture $size at scale 1"
diff=$(compare -metric AE "$work/shot.png" "$work/window.png" null: 2>&1)
[ "$diff" = 0 ] || fail "$diff pixels differ between the window and the screenshot of frame $frame"
echo "video window: the window matches the screenshot"
