#!/usr/bin/env bash
# The check of bench/callgrind_by_class.sh (ctest bench.callgrind_by_class): on 2 passes its
# table adds up to its total, the total is the translated figure of callgrind_translated.sh
# (the benchmark without line tables) within 1% and counts the same guest instructions, and
# the conditional forms have their classes.
#
#   bash bench/callgrind_by_class_check.sh BUILD
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$1"
passes=2
table="$(bash "$here/callgrind_by_class.sh" "$build" "$passes")"
reference="$(bash "$here/callgrind_translated.sh" "$build/bench/m68k_translated_bench" "$passes")"
echo "$table"
echo "$reference"
read -r guest host < <(sed -n \
  's/^translated: \([0-9]*\) guest instructions, \([0-9]*\) host.*/\1 \2/p' <<<"$reference")
# The table's columns are fixed: the class in 24 characters, the guest instructions in 12
# after a space, the host instructions in 12 after another.
awk -v guest="$guest" -v host="$host" '
  function fail(text) { print "error: " text; bad = 1 }
  /^class / || /^worst / || / passes: / { next }
  {
    name = substr($0, 1, 24); sub(/ +$/, "", name)
    g = substr($0, 26, 12) + 0; h = substr($0, 39, 12) + 0
  }
  name == "total" { total = h; total_guest = g; next }
  { sum += h; seen[name] = g > 0 }
  END {
    if (sum != total) fail(sprintf("the rows add up to %d, the total is %d", sum, total))
    if (total < 0.99 * host || total > 1.01 * host)
      fail(sprintf("the total %d is not the translated figure %d within 1%%", total, host))
    if (total_guest != guest)
      fail(sprintf("%d guest instructions in the table, %d in the run", total_guest, guest))
    split("bcc dbcc scc move.l", classes, " ")
    for (i in classes) if (!seen[classes[i]]) fail("no row for " classes[i])
    exit bad
  }' <<<"$table"
