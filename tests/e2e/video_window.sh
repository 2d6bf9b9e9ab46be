#!/usr/bin/env bash
# The window shows the same picture as the screenshot of the same frame: the demo's test card
# (still for about a second) is captured from the window under a virtual X server right after
# the program reports the screenshot of that frame, and the two are compared pixel by pixel.
set -uo pipefail
: "${HALVORN:?}" "${HALVORN_ROM_DIR:?}"
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The test card shows in palette bank 0 from frame 338 to 465; the screenshot comes early.
frame=370

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 2>"$work/xvfb.log" &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy

"$HALVORN" --rom-path "$HALVORN_ROM_DIR" --scale 1 --frames $((frame + 60)) \
  --screenshot "$frame:$work/shot.png" 2>"$work/run.err" &
prog=$!
pids+=($prog)
wid=$(timeout 20 xdotool search --sync --name '^Steelwind Clash$' | head -n1)
[ -n "$wid" ] || fail "no window: $(cat "$work/run.err")"
for _ in $(seq 1000); do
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
