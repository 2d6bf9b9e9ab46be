#!/usr/bin/env bash
# The translator on good and bad input: the same ROM set gives the same files byte for byte
# and leaves unchanged files alone; missing or short ROMs end it with an error; entry lists
# with junk lines, odd addresses and addresses outside the ROMs give warnings that name the
# file and the line, and what is good in them is used.
set -uo pipefail
: "${HALVORN_TRANSLATE:?}" "${HALVORN_ROM_DIR:?}"
. "$(dirname "$0")/../helpers/e2e_common.sh"

translate() { "$HALVORN_TRANSLATE" "$@" >"$work/out.txt" 2>"$work/err.txt"; }

mkdir "$work/b"
translate --rom-path "$HALVORN_ROM_DIR" --out "$work/a" || fail "first run (the output folder is made): $(cat "$work/err.txt")"
grep -q '^\[translate\] [0-9]* entries, [0-9]* routines, [0-9]* guest instructions translated, [0-9]* ms$' "$work/err.txt" ||
  fail "no summary line: $(cat "$work/err.txt")"
[ "$(ls "$work/a" | grep -c '^unit_[0-9][0-9]\.cpp$')" -eq 16 ] || fail "not 16 units: $(ls "$work/a")"
[ -f "$work/a/entry_table.cpp" ] || fail "no entry table"
translate --rom-path "$HALVORN_ROM_DIR" --out "$work/b" || fail "second run"
diff -r "$work/a" "$work/b" >/dev/null || fail "two runs on the same input differ"

# Nothing changed: no file is written again (the build then recompiles nothing).
touch -d '2001-01-01' "$work/a"/*.cpp
translate --rom-path "$HALVORN_ROM_DIR" --out "$work/a" || fail "third run"
[ -z "$(find "$work/a" -name '*.cpp' -newermt '2001-01-02')" ] || fail "unchanged units were rewritten"

# A list adds entries; its bad lines are named and skipped.
printf '%s\n' 000400 'hello' 000401 F00000 '' 1234567890 C00400 >"$work/list.txt"
translate --rom-path "$HALVORN_ROM_DIR" --out "$work/b" --entries "$work/list.txt" ||
  fail "list run: status $?; $(cat "$work/err.txt")"
for want in "list.txt:2: not a guest address: hello" "list.txt:3: \$401 is not an even address" \
            "list.txt:4: \$F00000 is not an even address" "list.txt:6: not a guest address: 1234567890"; do
  grep -qF "$want" "$work/err.txt" || fail "no warning [$want]: $(cat "$work/err.txt")"
done
[ "$(grep -c '^warning: ' "$work/err.txt")" -eq 4 ] || fail "warnings: $(cat "$work/err.txt")"
grep -q '0x000400u, 0' "$work/b/entry_table.cpp" || fail "the good entry of the list is missing"

# Code that only runs on (a zero-filled ROM decodes as one ORI.B after another) is cut into
# routines of a bounded length, each ending where the next begins (16,128 ORI.B and the
# line-1111 word of the padding after the image).
head -c 65536 /dev/zero >"$work/zeros.bin"
echo 000400 >"$work/zeros.txt"
translate --program "$work/zeros.bin" --entries "$work/zeros.txt" --out "$work/zeros" ||
  fail "zero-filled program: $(cat "$work/err.txt")"
grep -q '^\[translate\] 2 entries, 2 routines, 16129 guest instructions translated' "$work/err.txt" ||
  fail "zero-filled program: $(cat "$work/err.txt")"
grep -q '0x008400u, 0' "$work/zeros/entry_table.cpp" || fail "the second routine does not start where the first ends"

# Missing and short ROM sets, a missing list, a bad option: errors, no files.
mkdir "$work/short" "$work/none" "$work/c"
cp "$HALVORN_ROM_DIR"/*.bin "$work/short/"
truncate -s 1000 "$work/short/sysprog-a.bin"
translate --rom-path "$work/none" --out "$work/c"
[ $? -eq 1 ] && grep -q '^error: ' "$work/err.txt" || fail "missing ROM set: $(cat "$work/err.txt")"
translate --rom-path "$work/short" --out "$work/c"
[ $? -eq 1 ] && grep -qxF 'error: sysprog-a.bin is not a 128 KB system ROM' "$work/err.txt" ||
  fail "short system ROM: $(cat "$work/err.txt")"
translate --rom-path "$HALVORN_ROM_DIR" --out "$work/c" --entries "$work/no-such-list"
[ $? -eq 1 ] && grep -q "^error: cannot open entry list $work/no-such-list" "$work/err.txt" ||
  fail "missing list: $(cat "$work/err.txt")"
[ -z "$(ls "$work/c")" ] || fail "files written after an error: $(ls "$work/c")"
translate --rom-path "$HALVORN_ROM_DIR"
[ $? -eq 2 ] || fail "no --out: not a usage error"

finish "translator input"
