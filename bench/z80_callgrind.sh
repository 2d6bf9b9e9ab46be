#!/usr/bin/env bash
# Host instructions per Z80 instruction: callgrind counts two runs of the bench's instruction
# mix (z80_bench --run-mix N) and the difference is divided by the difference in Z80
# instructions, so start-up costs drop out.
#   bench/z80_callgrind.sh [path/to/z80_bench]
set -euo pipefail
bench="${1:-$(dirname "$0")/../build/bench/z80_bench}"
small=200000
large=1200000
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

count() {
    valgrind --tool=callgrind --callgrind-out-file="$tmp/out.$1" "$bench" --run-mix "$1" \
        >/dev/null 2>"$tmp/log.$1"
    callgrind_annotate "$tmp/out.$1" | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }'
}

a="$(count $small)"
b="$(count $large)"
awk -v a="$a" -v b="$b" -v n=$((large - small)) \
    'BEGIN { printf "host instructions per Z80 instruction: %.1f\n", (b - a) / n }'
