#!/usr/bin/env bash
# --fullscreen and F11 in the real program under a virtual X server, with a window manager and
# without one: the window starts at its fullscreen size and shows the picture, F11 returns to
# 320 x scale by 224 x scale, F11 again to fullscreen, and Escape ends the run with status 0.
# Without a window manager nobody grants fullscreen, so the window keeps its normal size.
set -uo pipefail
: "${HALVORN:?}" "${HALVORN_ROM_DIR:?}"
. "$(dirname "$0")/../helpers/xvfb_session.sh"

# until_ok SECONDS CMD...: runs CMD until it succeeds, for at most SECONDS.
until_ok() {
  local end=$((SECONDS + $1)); shift
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.05
  done
}
# Each look at the window searches for it afresh, taking the newest: SDL may make its window
# again for the renderer it picks, so the first one found can go away.
find_window() { wid=$(xdotool search --name '^Steelwind Clash$' 2>/dev/null | tail -n1); [ -n "$wid" ]; }
geometry() {
  find_window && xdotool getwindowgeometry "$wid" 2>/dev/null | awk '/Geometry/ {print $2}'
}
is_size() { [ "$(geometry)" = "$1" ]; }
# The window manager is at work once it has put a window of another client (xlogo's) in a
# frame of its own.
wm_manages() {
  local id root parent
  id=$(xdotool search --class '^xlogo$' 2>/dev/null | tail -n1)
  [ -n "$id" ] || return 1
  root=$(xwininfo -root | awk '/Window id:/ {print $4}')
  parent=$(xwininfo -tree -id "$id" 2>/dev/null | awk '/Parent window id:/ {print $4}')
  [ -n "$parent" ] && [ "$parent" != "$root" ]
}
shows_picture() {
  find_window || return 1
  timeout 5 import -window "$wid" "$work/grab.png" 2>/dev/null || return 1
  [ "$(convert "$work/grab.png" -format %k info:)" -gt 2 ]
}
ended() { ! kill -0 "$1" 2>/dev/null; }

for mode in manager alone; do
  wm=""
  if [ "$mode" = manager ]; then
    openbox --sm-disable >"$work/wm.log" 2>&1 &
    wm=$!
    pids+=("$wm")
    xlogo 2>/dev/null &
    probe=$!
    pids+=("$probe")
    until_ok 30 wm_manages || fail "openbox did not start: $(cat "$work/wm.log")"
    kill "$probe"
    wait "$probe" 2>/dev/null
    full=1280x1024
  else
    full=640x448
  fi
  "$HALVORN" --rom-path "$HALVORN_ROM_DIR" --scale 2 --fullscreen 2>"$work/$mode.err" &
  prog=$!
  pids+=("$prog")
  until_ok 60 find_window || fail "$mode: no window: $(cat "$work/$mode.err")"
  until_ok 30 is_size "$full" || fail "$mode: fullscreen window $(geometry), expected $full"
  until_ok 30 shows_picture || fail "$mode: the fullscreen window shows nothing"
  until_ok 30 timeout 5 xdotool windowfocus --sync "$wid" || fail "$mode: cannot focus the window"
  for want in 640x448 "$full" 640x448; do
    xdotool key F11
    until_ok 30 is_size "$want" || fail "$mode: after F11 $(geometry), expected $want"
    until_ok 30 shows_picture || fail "$mode: the window shows nothing at $want"
  done
  xdotool key Escape
  until_ok 30 ended "$prog" || fail "$mode: Escape did not end the run"
  wait "$prog"
  status=$?
  [ "$status" -eq 0 ] || fail "$mode: status $status: $(cat "$work/$mode.err")"
  if [ -n "$wm" ]; then
    kill "$wm"
    wait "$wm" 2>/dev/null
  fi
done
echo "fullscreen window: all cases passed"
