# Sourced by the callgrind scripts. callgrind_count OUT FUNCTION COMMAND...: runs COMMAND
# under callgrind counting only what happens inside FUNCTION, keeps the output in OUT (for
# callgrind_annotate) and sets guest (the "guest instructions:" line COMMAND prints) and host
# (the host instructions counted). Fails with the command's output when it fails or when a
# count is missing. The array callgrind_options, when set, adds options of callgrind's own.
callgrind_count() {
  local out=$1 function=$2; shift 2
  local log
  log="$(mktemp)"
  if ! valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect="$function" \
      ${callgrind_options[@]+"${callgrind_options[@]}"} "$@" > "$log" 2> "$log.err"; then
    cat "$log" "$log.err" >&2
    rm -f "$log" "$log.err"
    return 1
  fi
  guest=$(sed -n 's/^guest instructions: //p' "$log")
  host=$(sed -n 's/^totals: //p; s/^summary: //p' "$out" | head -n 1 | awk '{print $1}')
  rm -f "$log" "$log.err"
  if [ -z "$guest" ] || [ -z "$host" ] || [ "$guest" -eq 0 ]; then
    echo "error: no counts (guest '$guest', host '$host')" >&2
    return 1
  fi
}

# per_guest: host / guest with one decimal.
per_guest() { awk -v h="$host" -v g="$guest" 'BEGIN { printf "%.1f", h / g }'; }

# bench_and_passes NAME [PROGRAM] [PASSES]: sets bench (PROGRAM, or build/bench/NAME) and
# passes (PASSES, or 200); fails with a hint when the program is not built.
bench_and_passes() {
  bench="${2:-$(dirname "${BASH_SOURCE[0]}")/../build/bench/$1}"
  passes="${3:-200}"
  [ -x "$bench" ] && return 0
  echo "error: $bench is not built (cmake --build build --target $1)" >&2
  return 1
}
