# Sourced by the window tests: a scratch folder ($work), a virtual X server on $DISPLAY with
# SDL's X11 video driver and dummy audio driver, fail(), and everything started listed in
# pids to be stopped on exit; wait_for and wait_pid (waits.sh), find_window and window_alive.
. "$(dirname "${BASH_SOURCE[0]}")/waits.sh"
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 2>"$work/xvfb.log" &
pids+=($!)
exec 3>&-
wait_for 30 test -s "$work/display" || fail "the virtual X server did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")"
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy

# window_alive ID: the window still exists and is shown.
window_alive() { timeout 10 xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
# find_window PID NAME SECONDS: prints the id of a shown window of that exact name while the
# program PID runs. A search can die when one of the short-lived windows SDL makes at start-up
# goes away while it walks the tree, so it is simply tried again until the deadline.
find_window() {
  local prog=$1 name=$2 deadline=$((SECONDS + $3)) id
  while [ $SECONDS -lt $deadline ] && kill -0 "$prog" 2>/dev/null; do
    for id in $(timeout 10 xdotool search --onlyvisible --name "^$name\$" 2>/dev/null); do
      if window_alive "$id"; then
        echo "$id"
        return 0
      fi
    done
    sleep 0.05
  done
  return 1
}
