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
wid=$(timeout 20 xdotool search --sync --name '^Steelwind Clash$' | head -n1)
[ -n "$wid" ] || fail "no window: $(cat "$work/run.err")"
for _ in $(seq 3000); do
  grep -q "frame $frame -> " "$work/run.err" && break
  kill -0 "$prog" 2>/dev/null || fail "the run ended early: $(cat "$work/run.err")"
  sleep 0.01
done
grep -q "frame $frame -> " "$work/run.err" || fail "no screenshot of frame $frame"
import -window "$wid" "$work/window.png" || fail "cannot capture the window"
wait "$prog" || fail "status $?: $(cat "$work/run.err")"

size=$(identify -format '%wx%h' "$work/window.png")
[ "$size" = 320x224 ] || fail "window picture $size at scale 1"
diff=$(compare -metric AE "$work/shot.png" "$work/window.png" null: 2>&1)
[ "$diff" = 0 ] || fail "$diff pixels differ between the window and the screenshot of frame $frame"
echo "video window: the window matches the screenshot"
