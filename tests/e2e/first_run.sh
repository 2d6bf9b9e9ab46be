#!/usr/bin/env bash
# What a new user meets first: the built program finds the built ROM set with no options; with
# no display a window run says so and ends with status 1; the headless demo leaves a
# screenshot, an MP4 and a WAV in the build folder and names them.
set -uo pipefail
: "${HALVORN:?}" "${HALVORN_ROM_DIR:?}" "${HALVORN_SOURCE_DIR:?}" "${HALVORN_BUILD_DIR:?}"
. "$(dirname "$0")/../helpers/e2e_common.sh"

# From the clone's root, as the README shows it: no --rom-path, no environment to help.
(cd "$HALVORN_SOURCE_DIR" && env -u SWC12_ROM_DIR -u LOCALAPPDATA "$HALVORN" --headless \
   --frames 2 >/dev/null 2>"$work/root.err"; echo $? >"$work/root.status")
[ "$(cat "$work/root.status")" = 0 ] || fail "from the root: $(cat "$work/root.err")"
grep -q "cannot open" "$work/root.err" && fail "from the root: $(cat "$work/root.err")"

# No display: DISPLAY unset, DISPLAY naming a server that is not there, and SDL's drivers
# that show nothing asked for by name. Each ends at once (the timeout is a guard) with
# status 1 and one error line that names --headless.
absent=99
while [ -e "/tmp/.X11-unix/X$absent" ]; do absent=$((absent + 1)); done
no_display='^error: no display to open the window on \(SDL.s video driver is [a-z]+\); run with --headless to play without a window$'
cases=(
  "unset|env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER"
  "absent|env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:$absent"
  "offscreen|env SDL_VIDEODRIVER=offscreen"
  "dummy|env SDL_VIDEODRIVER=dummy"
  "fullscreen|env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER"
)
for c in "${cases[@]}"; do
  name=${c%%|*} prefix=${c#*|}
  extra=()
  [ "$name" = fullscreen ] && extra=(--fullscreen)
  $prefix timeout 60 "$HALVORN" --rom-path "$HALVORN_ROM_DIR" --frames 100000 "${extra[@]}" \
    >/dev/null 2>"$work/$name.err"
  status=$?
  [ $status -eq 1 ] || fail "$name: status $status: $(cat "$work/$name.err")"
  # (SDL may print a line of its own about the session before it, also headed "error:".)
  [ "$(grep -Ec "$no_display" "$work/$name.err")" = 1 ] || fail "$name: $(cat "$work/$name.err")"
done

# The headless demo, on a build folder of its own that holds the program and its ROM set:
# with no display named, and with one named that is not there.
mkdir -p "$work/build/host"
ln -s "$HALVORN" "$work/build/host/halvorn"
for display in unset ":$absent"; do
  rm -f "$work/build/demo."*
  env=(env -u WAYLAND_DISPLAY -u SWC12_ROM_DIR -u SDL_VIDEODRIVER)
  if [ "$display" = unset ]; then env+=(-u DISPLAY); else env+=(DISPLAY="$display"); fi
  (cd "$work" && "${env[@]}" BUILD_DIR="$work/build" bash "$HALVORN_SOURCE_DIR/scripts/demo" >"$work/demo.out" \
     2>"$work/demo.err"; echo $? >"$work/demo.status")
  [ "$(cat "$work/demo.status")" = 0 ] ||
    fail "demo, display $display: status $(cat "$work/demo.status"): $(cat "$work/demo.err")"
  for f in "screenshot (frame 300)  $work/build/demo.png" "picture (MP4, no sound) $work/build/demo.mp4" \
           "sound (WAV)             $work/build/demo.wav"; do
    grep -qxF "  $f" "$work/demo.out" || fail "demo, display $display: no [$f] in: $(cat "$work/demo.out")"
  done
  "$HALVORN_BUILD_DIR/tests/png_decode" "$work/build/demo.png" >"$work/demo.rgb" ||
    fail "demo.png does not decode"
  [ "$(head -n1 "$work/demo.rgb")" = "320 224" ] || fail "demo.png: $(head -n1 "$work/demo.rgb")"
  colours=$(convert "$work/build/demo.png" -format %k info:)
  [ "$colours" -gt 4 ] || fail "demo.png holds $colours colours: nothing to look at"
  video=$(ffprobe -v error -show_entries stream=codec_type,width,height,nb_read_frames -count_frames \
    -of csv=p=0 "$work/build/demo.mp4")
  [ "$video" = "video,640,448,600" ] || fail "demo.mp4: [$video], expected one video stream of 600 frames"
  seconds=$(soxi -D "$work/build/demo.wav" 2>/dev/null)
  awk -v s="$seconds" 'BEGIN { exit !(s > 10.0 && s < 10.3) }' || fail "demo.wav lasts [$seconds] s"
  [ "$(soxi -c "$work/build/demo.wav")" = 2 ] || fail "demo.wav channels"
done

finish "first run"
