#!/usr/bin/env bash
# Faults made real on the project's ROM set: a full disk (a 64 KB tmpfs, or /dev/full where no
# tmpfs can be mounted), real signals, a recorder that fails or is killed, ROM files that are
# not regular files. Nothing the program writes is lost while it says all went well.
set -uo pipefail
: "${HALVORN:?}" "${HALVORN_ROM_DIR:?}"
. "$(dirname "$0")/../helpers/e2e_common.sh"
game=(--rom-path "$HALVORN_ROM_DIR" --headless)

file_size() { stat -c %s "$1" 2>/dev/null || echo 0; }
larger_than() { [ "$(file_size "$1")" -gt "$2" ]; }
has_line() { grep -q "$2" "$1"; }

# --- A full disk ------------------------------------------------------------------------------
disk="$work/disk"
mkdir "$disk"
if mount -t tmpfs -o size=64k tmpfs "$disk" 2>/dev/null; then
  trap 'umount "$disk"; rm -rf "$work"' EXIT
else
  disk=""
  echo "note: no tmpfs can be mounted here; the full-disk cases that /dev/full shows run on it"
fi
# fill BYTES: leaves about that much room on the small disk.
fill() {
  rm -f "$disk/fill"
  local avail; avail=$(df --output=avail -B1 "$disk" | tail -n1)
  head -c $((avail - $1)) /dev/zero >"$disk/fill" 2>/dev/null
}

if [ -n "$disk" ]; then
  # The entry-point list: an old list of 1,920 short lines (9,600 bytes) that the merge
  # rewrites as 13,440 bytes, on a full disk. Rewritten in place it would lose its end; here the
  # merge fails as a whole and says so, the old list stays byte for byte, and nothing is left
  # beside it. (The interpreter alone records no misses: the list keeps its 1,920 entries.)
  python3 -c 'for i in range(1920): print("%X" % (0xC000 + 2 * i))' >"$disk/list.txt"
  cp "$disk/list.txt" "$work/list.before"
  fill 0
  "$HALVORN" "${game[@]}" --frames 2 --interp --dump-misses "$disk/list.txt" 2>"$work/list.err"
  status=$?
  [ $status -eq 1 ] || fail "list on a full disk: status $status"
  grep -qx "error: cannot write $disk/list.txt: No space left on device" "$work/list.err" ||
    fail "list on a full disk: $(cat "$work/list.err")"
  grep -q "now lists" "$work/list.err" && fail "list on a full disk reported as merged"
  cmp -s "$disk/list.txt" "$work/list.before" || fail "the old list was changed"
  [ "$(ls -A "$disk")" = "$(printf 'fill\nlist.txt')" ] || fail "left on the disk: $(ls -A "$disk")"
  # With room, the same merge goes through: 1,920 lines of six digits.
  rm -f "$disk/fill"
  "$HALVORN" "${game[@]}" --frames 2 --interp --dump-misses "$disk/list.txt" 2>"$work/list2.err" ||
    fail "list with room: $(cat "$work/list2.err")"
  grep -qx "\[exec\] 0 new entry points; $disk/list.txt now lists 1920" "$work/list2.err" ||
    fail "list with room: $(cat "$work/list2.err")"
  [ "$(head -n1 "$disk/list.txt")" = 00C000 ] || fail "list with room: $(head -n1 "$disk/list.txt")"
  rm -f "$disk/list.txt"

  # A screenshot with room for part of it: the Part's "cannot write" line, no success line.
  fill 16384
  "$HALVORN" "${game[@]}" --frames 3 --screenshot "1:$disk/shot.png" 2>"$work/shot.err"
  status=$?
  [ $status -eq 0 ] || fail "screenshot on a full disk: status $status"
  grep -qx "error: cannot write $disk/shot.png" "$work/shot.err" ||
    fail "screenshot on a full disk: $(cat "$work/shot.err")"
  grep -q "frame 1 -> " "$work/shot.err" && fail "screenshot on a full disk reported as written"
  rm -f "$disk/shot.png"
fi

# The WAV file on a disk that fills during the run (or a device that takes nothing): an error
# line that names it, the run ends with the usual end lines and status 1.
wav_targets=(/dev/full)
[ -n "$disk" ] && wav_targets+=("$disk/a.wav")
for target in "${wav_targets[@]}"; do
  [ -n "$disk" ] && fill 32768
  "$HALVORN" "${game[@]}" --frames 120 --wav "$target" 2>"$work/wav.err"
  status=$?
  [ $status -eq 1 ] || fail "wav to $target: status $status"
  grep -qx "error: cannot write $target: No space left on device" "$work/wav.err" ||
    fail "wav to $target: $(cat "$work/wav.err")"
  grep -q '^\[exec\] native blocks' "$work/wav.err" || fail "wav to $target: no end lines"
done
# On the disk the sound that fitted stays readable: the header states what is there.
if [ -n "$disk" ]; then
  bytes=$(( $(file_size "$disk/a.wav") - 44 ))
  samples=$(soxi -s "$disk/a.wav" 2>/dev/null)
  [ "$bytes" -gt 0 ] && [ "$samples" = $((bytes / 4)) ] ||
    fail "wav on a full disk: the header says [$samples] samples for $bytes bytes"
  echo "WAV on a full disk: $samples samples kept for $bytes bytes"
fi
[ -n "$disk" ] && rm -f "$disk/fill" "$disk/a.wav"

# A screenshot of a frame the run never reaches: a warning at exit that names it.
"$HALVORN" "${game[@]}" --frames 10 --screenshot "50:$work/late.png" --screenshot "9:$work/last.png" \
  2>"$work/late.err"
status=$?
[ $status -eq 0 ] || fail "late screenshot: status $status"
grep -qx "warning: frame 50 was never reached (the run ended after 10 frames); $work/late.png not written" \
  "$work/late.err" || fail "late screenshot: $(cat "$work/late.err")"
[ "$(grep -c '^warning: ' "$work/late.err")" = 1 ] || fail "a warning for a frame that ran"

# --- Signals ----------------------------------------------------------------------------------
# A run with no frame limit, the WAV file and a real recording, stopped by a signal once the WAV
# file holds about a second of sound: status 128 + the signal, the end lines, a WAV header that
# states every sample written, an MP4 that holds every frame the run reports. SIGHUP goes to
# the program's whole process group, as a closing terminal sends it.
for sig in INT TERM HUP; do
  num=$(kill -l "$sig")
  rm -f "$work/sig.wav" "$work/sig.mp4"
  set -m   # a job and a process group of its own
  "${signals_default[@]}" "$HALVORN" "${game[@]}" --wav "$work/sig.wav" --record "$work/sig.mp4" 2>"$work/sig.err" &
  prog=$!
  set +m
  wait_for 60 larger_than "$work/sig.wav" 250000 || fail "SIG$sig: the run did not get going"
  if [ "$sig" = HUP ]; then kill -HUP -- "-$prog"; else kill -"$sig" "$prog"; fi
  wait_pid "$prog" 60
  status=$?
  [ $status -eq $((128 + num)) ] || fail "SIG$sig: status $status: $(cat "$work/sig.err")"
  grep -q "^\[halvorn\] stopped by signal $num after [0-9]* frames$" "$work/sig.err" ||
    fail "SIG$sig: $(cat "$work/sig.err")"
  grep -q '^\[exec\] native blocks' "$work/sig.err" || fail "SIG$sig: no end lines"
  grep -q '^error: ' "$work/sig.err" && fail "SIG$sig: $(grep '^error: ' "$work/sig.err")"
  bytes=$(( $(file_size "$work/sig.wav") - 44 ))
  samples=$(soxi -s "$work/sig.wav" 2>/dev/null)
  [ "$samples" = $((bytes / 4)) ] || fail "SIG$sig: the WAV header says $samples samples for $bytes bytes"
  frames=$(sed -n 's/^\[halvorn\] stopped by signal [0-9]* after \([0-9]*\) frames$/\1/p' "$work/sig.err")
  got=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
    -of csv=p=0 "$work/sig.mp4" 2>&1)
  [ "$got" = "$frames" ] || fail "SIG$sig: the MP4 holds [$got] frames, the run reports $frames"
  echo "SIG$sig: status $status, $frames frames, WAV $samples samples for $bytes bytes, MP4 $got frames"
done

# A second signal ends the program at once: here while it waits for a recorder that does not
# finish (a stand-in that reads to the end and then sleeps).
mkdir -p "$work/bin"
cat >"$work/bin/ffmpeg" <<'SH'
#!/bin/sh
echo $$ > "$(dirname "$0")/recorder.pid"
cat > /dev/null
exec sleep 300
SH
chmod +x "$work/bin/ffmpeg"
PATH="$work/bin:$PATH" "${signals_default[@]}" "$HALVORN" "${game[@]}" --record "$work/x.mp4" 2>"$work/twice.err" &
prog=$!
wait_for 60 test -s "$work/bin/recorder.pid" || fail "two signals: no recorder"
kill -INT "$prog"
wait_for 60 has_line "$work/twice.err" '^\[exec\] native blocks' || fail "two signals: no end lines"
kill -INT "$prog"
wait_pid "$prog" 20
status=$?
[ $status -eq 130 ] || fail "two signals: status $status"
recorder=$(cat "$work/bin/recorder.pid")
kill -0 "$recorder" 2>/dev/null || fail "two signals: the program ended only with its recorder"
kill "$recorder" 2>/dev/null

# --- The recorder -----------------------------------------------------------------------------
# ffmpeg that cannot create its file (a folder that does not exist) ends at once.
"$HALVORN" "${game[@]}" --frames 30 --record "$work/no/such/folder/a.mp4" 2>"$work/recdir.err"
status=$?
[ $status -eq 1 ] || fail "record into a missing folder: status $status"
grep -qx "error: ffmpeg for --record exited with status [0-9]*; $work/no/such/folder/a.mp4 is not a complete recording" \
  "$work/recdir.err" || fail "record into a missing folder: $(cat "$work/recdir.err")"
grep -q '^\[exec\] native blocks' "$work/recdir.err" || fail "record into a missing folder: no end lines"

# The real ffmpeg killed in the middle of a run: the run goes on to its end (here a signal),
# and the lost recording is reported.
"${signals_default[@]}" "$HALVORN" "${game[@]}" --record "$work/killed.mp4" 2>"$work/killed.err" &
prog=$!
find_recorder() { recorder=$(pgrep -P "$prog" -x ffmpeg) && [ -n "$recorder" ]; }
wait_for 60 find_recorder || fail "killed recorder: no ffmpeg under the program"
wait_for 60 larger_than "$work/killed.mp4" 0 || true   # it has started on the file
kill -KILL "$recorder"
kill -TERM "$prog"
wait_pid "$prog" 60
status=$?
[ $status -eq 143 ] || fail "killed recorder: status $status"
grep -qx "error: ffmpeg for --record was ended by signal 9; $work/killed.mp4 is not a complete recording" \
  "$work/killed.err" || fail "killed recorder: $(cat "$work/killed.err")"

# --- ROM files that are not regular files -----------------------------------------------------
# A FIFO (whose open would wait for ever), a device, a folder: each named, status 1, at once.
# A sprite pair of two sizes: both named with their sizes.
romset() {
  local d="$work/$1"
  mkdir -p "$d" && cp "$HALVORN_ROM_DIR"/*.bin "$d"/
  echo "$d"
}
while read -r file make what; do
  d=$(romset "rom-$make")
  rm "$d/$file"
  case $make in
    fifo) mkfifo "$d/$file" ;;
    device) ln -s /dev/zero "$d/$file" ;;
    folder) mkdir "$d/$file" ;;
    short) head -c 1000 "$HALVORN_ROM_DIR/$file" >"$d/$file" ;;
  esac
  timeout 20 "$HALVORN" --rom-path "$d" --headless --frames 1 >/dev/null 2>"$work/rom.err"
  status=$?
  [ $status -eq 1 ] || fail "$file as a $make: status $status"
  expect="error: $d/$file is not a regular file ($what)"
  [ "$make" = short ] && expect="error: $what"
  grep -qxF "$expect" "$work/rom.err" || fail "$file as a $make: $(cat "$work/rom.err")"
done <<'CASES'
swc12-text.bin fifo a FIFO
swc12-pcm2.bin device a character device
syszoom.bin folder a directory
swc12-spr5.bin short swc12-spr5.bin and swc12-spr6.bin differ in size (1000 and 1048576 bytes)
CASES

finish "host faults"
