#!/usr/bin/env bash
# The program's command line, start-up failures and exit statuses on the project's ROM set.
set -uo pipefail
: "${HALVORN:?}" "${HALVORN_ROM_DIR:?}"
. "$(dirname "$0")/../helpers/e2e_common.sh"

# run NAME EXPECTED_STATUS ARGS...: runs the program, stderr to $work/NAME.err
run() {
  local name=$1 want=$2; shift 2
  "$HALVORN" "$@" >"$work/$name.out" 2>"$work/$name.err"
  local got=$?
  [ "$got" -eq "$want" ] || fail "$name: status $got, expected $want; stderr: $(head -c 600 "$work/$name.err")"
}

# expect_err NAME TEXT: the stderr of run NAME is exactly TEXT
expect_err() {
  local got; got=$(cat "$work/$1.err")
  [ "$got" = "$2" ] || fail "$1: stderr was [$got], expected [$2]"
}

# A copy of the ROM set that a case may break.
romset() {
  local d="$work/$1"
  mkdir -p "$d" && cp "$HALVORN_ROM_DIR"/*.bin "$d"/
  echo "$d"
}

usage=$(cat <<'TEXT'
usage: HALVORN [options]
  --rom-path DIR        game ROM files (default: roms)
  --bios-path DIR       system ROM files (default: the ROM path)
  --bios FILE           system ROM (default: sysprog-a.bin, KZQ Asia/Europe)
  --headless            no window; run as fast as possible
  --record FILE.mp4     pipe frames to ffmpeg
  --frames N            stop after N frames
  --screenshot N:FILE   save frame N as PNG (repeatable)
  --input FILE          scripted input (see docs/running.md)
  --interp              run everything in the interpreter
  --verify              re-run every recompiled block in the interpreter and compare
  --dump-misses FILE    write interpreted entry points for the recompiler
  --scale N             window scale (default 3)
  --fullscreen          fullscreen, 4:3 letterboxed
  --wav FILE            write the audio to a WAV file
  --mute                no sound from the window
TEXT
)
usage=${usage//HALVORN/$HALVORN}

# --help and -h: the usage, status 0, whatever follows; a command-line error: status 2.
run help 0 --help --bogus
expect_err help "$usage"
run h 0 --headless -h
expect_err h "$usage"
run bad_option 2 --rom-path "$HALVORN_ROM_DIR" --frames 1 --bogus
expect_err bad_option "$usage"
run joined_value 2 --rom-path="$HALVORN_ROM_DIR"
run last_value_missing 2 --frames 1 --rom-path
run bad_screenshot 2 --rom-path "$HALVORN_ROM_DIR" --screenshot 100

# --frames 0: start-up and shutdown, no frame.
run frames0 0 --rom-path "$HALVORN_ROM_DIR" --headless --frames 0
head -n1 "$work/frames0.err" | grep -Eq '^\[halvorn\] swc12: [0-9]+ recompiled entry points' ||
  fail "frames0: start-up line: $(head -n1 "$work/frames0.err")"
run interp 0 --rom-path "$HALVORN_ROM_DIR" --headless --frames 0 --interp
head -n1 "$work/interp.err" | grep -Eq '^\[halvorn\] swc12: [0-9]+ recompiled entry points, interpreter only$' ||
  fail "interp: start-up line: $(head -n1 "$work/interp.err")"

# Missing ROM files: every one of the eight main loads is reported, then one summary line.
d=$(romset missing)
rm "$d/syszoom.bin" "$d/swc12-spr3.bin"
run missing 1 --rom-path "$d" --headless --frames 1
expect_err missing "error: cannot open $d/syszoom.bin
error: cannot open $d/swc12-spr3.bin
error: missing ROM files; see docs/running.md for the expected set"

# No ROM directory anywhere (a copy of the program with no roms beside it): the default
# "roms" is used and reported.
mkdir -p "$work/bare"
cp "$HALVORN" "$work/bare/halvorn"
(cd "$work" && env -u SWC12_ROM_DIR -u LOCALAPPDATA "$work/bare/halvorn" --headless --frames 1 \
   >/dev/null 2>"$work/nodir.err"; echo $? >"$work/nodir.status")
[ "$(cat "$work/nodir.status")" = 1 ] || fail "nodir: status $(cat "$work/nodir.status")"
head -n1 "$work/nodir.err" | grep -qx "error: cannot open roms/swc12-prog1.bin" ||
  fail "nodir: $(head -n1 "$work/nodir.err")"

# A missing sample ROM: its own line and nothing more.
d=$(romset nosample)
rm "$d/swc12-pcm2.bin"
run nosample 1 --rom-path "$d" --headless --frames 1
expect_err nosample "error: cannot open $d/swc12-pcm2.bin"

# A program ROM file shorter than its layout row.
d=$(romset shortprog)
truncate -s 4000000 "$d/swc12-prog2.bin"
run shortprog 1 --rom-path "$d" --headless --frames 1
expect_err shortprog "error: swc12-prog2.bin is smaller than the layout expects
error: missing ROM files; see docs/running.md for the expected set"

# A short system ROM, named by its file name; --bios-path and --bios find it.
d=$(romset shortbios)
mkdir "$d/bios"
head -c 100000 "$HALVORN_ROM_DIR/sysprog-a.bin" >"$d/bios/other.bin"
cp "$HALVORN_ROM_DIR"/sys*.bin "$d/bios/"
run shortbios 1 --rom-path "$d" --bios-path "$d/bios" --bios other.bin --headless --frames 1
expect_err shortbios "error: other.bin is not a 128 KB system ROM"
# A larger system ROM passes; only its first 128 KB are used.
cat "$HALVORN_ROM_DIR/sysprog-a.bin" "$HALVORN_ROM_DIR/sysprog-a.bin" >"$d/bios/big.bin"
run bigbios 0 --rom-path "$d" --bios-path "$d/bios" --bios big.bin --headless --frames 2

# System files that their consumers read at a fixed size, shorter than that, and empty sound
# ROMs: the run goes on (nothing is read past a buffer; the sanitizer build checks that).
d=$(romset shortsys)
truncate -s 1000 "$d/systext.bin"
truncate -s 300 "$d/syszoom.bin"
truncate -s 0 "$d/syssnd.bin" "$d/swc12-snd.bin" "$d/swc12-pcm3.bin"
run shortsys 0 --rom-path "$d" --headless --frames 3

# The input script: a missing file and an unknown button end the run before any ROM loads.
run noscript 1 --rom-path "$work/none" --headless --input "$work/none.txt"
expect_err noscript "error: cannot open $work/none.txt"
printf '# demo\n0 coin\n\n30 Start\n' >"$work/bad.txt"
run badscript 1 --rom-path "$work/none" --headless --input "$work/bad.txt"
expect_err badscript "$work/bad.txt:4: unknown button 'Start'"
printf '0 coin\n30-40 start+a\n' >"$work/good.txt"
run goodscript 0 --rom-path "$HALVORN_ROM_DIR" --headless --frames 45 --input "$work/good.txt"

# Output files that cannot be written: a WAV file ends the run, a screenshot does not.
run badwav 1 --rom-path "$HALVORN_ROM_DIR" --headless --frames 1 --wav "$work/no/a.wav"
grep -qx "error: cannot write $work/no/a.wav" "$work/badwav.err" || fail "badwav: $(cat "$work/badwav.err")"
run badshot 0 --rom-path "$HALVORN_ROM_DIR" --headless --frames 2 --screenshot "1:$work/no/a.png"
grep -qx "error: cannot write $work/no/a.png" "$work/badshot.err" || fail "badshot: $(cat "$work/badshot.err")"

# A recorder that cannot be started.
mkdir -p "$work/emptypath"
PATH="$work/emptypath" run norecorder 1 --rom-path "$HALVORN_ROM_DIR" --headless --frames 1 --record "$work/a.mp4"
grep -qx "error: cannot start ffmpeg for --record" "$work/norecorder.err" ||
  fail "norecorder: $(cat "$work/norecorder.err")"

# ROM directory discovery: beside the executable, also with no argument but the run's own.
mkdir -p "$work/inst/roms" "$work/elsewhere"
cp "$HALVORN" "$work/inst/halvorn"
cp "$HALVORN_ROM_DIR"/*.bin "$work/inst/roms/"
(cd "$work/elsewhere" && env -u SWC12_ROM_DIR "$work/inst/halvorn" --headless --frames 1 \
   >/dev/null 2>"$work/exedir.err"; echo $? >"$work/exedir.status")
[ "$(cat "$work/exedir.status")" = 0 ] || fail "exedir: $(cat "$work/exedir.err")"
# ... and from SWC12_ROM_DIR before that.
(cd "$work/elsewhere" && SWC12_ROM_DIR="$work/no-roms-here" "$work/inst/halvorn" --headless --frames 1 \
   >/dev/null 2>"$work/envdir.err"; echo $? >"$work/envdir.status")
[ "$(cat "$work/envdir.status")" = 0 ] || fail "envdir: $(cat "$work/envdir.err")"

# A headless run touches no part of the window side: a video driver that cannot exist is fine.
SDL_VIDEODRIVER=no-such-driver run headless_nosdl 0 --rom-path "$HALVORN_ROM_DIR" --headless --frames 2
# ... while a window run needs it.
SDL_VIDEODRIVER=no-such-driver run window_nosdl 1 --rom-path "$HALVORN_ROM_DIR" --frames 2
grep -q "^error: SDL_Init: " "$work/window_nosdl.err" || fail "window_nosdl: $(cat "$work/window_nosdl.err")"

finish "host command line"
