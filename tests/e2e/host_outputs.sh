#!/usr/bin/env bash
# Headless runs on the project's ROM set and the files they write, read back by independent
# tools: libpng (through the png_decode helper), sox, ffprobe.
set -uo pipefail
: "${HALVORN:?}" "${HALVORN_ROM_DIR:?}" "${HALVORN_BUILD_DIR:?}"
png_decode="$HALVORN_BUILD_DIR/tests/png_decode"
. "$(dirname "$0")/../helpers/e2e_common.sh"

# 1. Screenshots against the picture stream of the same run. A stand-in recorder keeps the
#    raw stream; record i is the picture of frame i (the first call has none to give).
mkdir -p "$work/bin"
cat >"$work/bin/ffmpeg" <<'SH'
#!/bin/sh
exec cat > "$(dirname "$0")/stream.raw"
SH
chmod +x "$work/bin/ffmpeg"
frames=12
PATH="$work/bin:$PATH" "$HALVORN" --rom-path "$HALVORN_ROM_DIR" --headless --frames $frames \
  --record "$work/ignored.mp4" \
  --screenshot "0:$work/f0.png" --screenshot "5:$work/f5.png" --screenshot "5:$work/f5b.png" \
  --screenshot "11:$work/f11.png" --screenshot "12:$work/f12.png" 2>"$work/shots.err"
status=$?
[ $status -eq 0 ] || fail "screenshot run: status $status: $(cat "$work/shots.err")"
size=$(stat -c %s "$work/bin/stream.raw")
# frames 1..11 hand over the previous picture, the shutdown the last one once more
[ "$size" -eq $((frames * 286720)) ] || fail "raw stream: $size bytes for $frames frames"
for f in 0 5 11; do
  grep -qx "\[halvorn\] frame $f -> $work/f$f.png" "$work/shots.err" || fail "no line for frame $f"
done
[ "$(grep -c "frame 5 -> " "$work/shots.err")" -eq 2 ] || fail "two requests for frame 5"
[ ! -e "$work/f12.png" ] || fail "a frame that never ran was saved"
for f in 0 5 11; do
  [ "$(stat -c %s "$work/f$f.png")" -eq 215347 ] || fail "f$f.png size"
  "$png_decode" "$work/f$f.png" >"$work/f$f.rgb" || fail "libpng cannot read f$f.png"
done
cp "$work/f5.png" "$work/f5-copy.png"
cmp -s "$work/f5.png" "$work/f5b.png" || fail "two screenshots of one frame differ"
python3 - "$work" <<'PY' || fail "screenshots differ from the frames' pictures"
import sys
work = sys.argv[1]
raw = open(work + "/bin/stream.raw", "rb").read()
frame_bytes = 320 * 224 * 4
for f in (0, 5, 11):
    data = open("%s/f%d.rgb" % (work, f), "rb").read()
    header, _, rgb = data.partition(b"\n")
    assert header == b"320 224", header
    bgra = raw[f * frame_bytes:(f + 1) * frame_bytes]
    assert all(a == 0xFF for a in bgra[3::4]), "alpha"
    expect = bytearray(320 * 224 * 3)
    expect[0::3], expect[1::3], expect[2::3] = bgra[2::4], bgra[1::4], bgra[0::4]
    assert rgb == bytes(expect), "frame %d" % f
PY

# 2. A real recording, to a path with spaces, quotes and a semicolon: one file of that name,
#    640x448, one frame per emulated frame.
mkdir -p "$work/out dir"
clip="$work/out dir/clip \"one\" it's; touch pwned.mp4"
(cd "$work" && "$HALVORN" --rom-path "$HALVORN_ROM_DIR" --headless --frames 30 --record "$clip") \
  2>"$work/rec.err" || fail "record run: $(cat "$work/rec.err")"
[ -s "$clip" ] || fail "no file at the --record path"
[ ! -e "$work/pwned.mp4" ] || fail "the --record path ran a command"
info=$(ffprobe -v error -count_frames -select_streams v:0 \
  -show_entries stream=width,height,nb_read_frames -of csv=p=0 "$clip")
[ "$info" = "640,448,30" ] || fail "ffprobe: $info (expected 640,448,30)"

# 3. A recorder that ends at once does not take the program with it: the run goes to its end,
#    and the recording it did not get is reported with status 1.
cat >"$work/bin/ffmpeg" <<'SH'
#!/bin/sh
exit 0
SH
PATH="$work/bin:$PATH" "$HALVORN" --rom-path "$HALVORN_ROM_DIR" --headless --frames 20 \
  --record "$work/x.mp4" 2>"$work/early.err"
status=$?
[ $status -eq 1 ] || fail "early recorder exit: status $status"
grep -qx "error: ffmpeg for --record stopped taking frames after 0 of 20 (Broken pipe); $work/x.mp4 is not a complete recording" \
  "$work/early.err" || fail "early recorder exit: $(cat "$work/early.err")"
grep -q '^\[exec\] native blocks' "$work/early.err" || fail "early recorder exit: the run did not end normally"

# 4. The WAV file: sox reads its rate, channels and length; the header carries the sizes.
"$HALVORN" --rom-path "$HALVORN_ROM_DIR" --headless --frames 60 --wav "$work/a.wav" 2>"$work/wav.err" ||
  fail "wav run: $(cat "$work/wav.err")"
[ "$(soxi -r "$work/a.wav")" = 55555 ] || fail "wav rate $(soxi -r "$work/a.wav")"
[ "$(soxi -c "$work/a.wav")" = 2 ] || fail "wav channels $(soxi -c "$work/a.wav")"
[ "$(soxi -b "$work/a.wav")" = 16 ] || fail "wav bits $(soxi -b "$work/a.wav")"
bytes=$(( $(stat -c %s "$work/a.wav") - 44 ))
samples=$(soxi -s "$work/a.wav")
[ "$samples" = $((bytes / 4)) ] || fail "wav length $samples for $bytes bytes"
# One stereo frame per 216 cycles of 12 MHz: 938.67 a frame, give or take the last frame's.
expect=$((60 * 202752 / 216))
[ $((samples > expect - 939 && samples < expect + 939)) = 1 ] ||
  fail "wav length $samples for 60 frames (about $expect)"

finish "host outputs"
