# Sourced by the end-to-end scripts: a scratch folder ($work) removed on exit; fail, which
# reports a failed check and counts it; finish NAME, which ends the script by that count;
# wait_for and wait_pid (waits.sh).
. "$(dirname "${BASH_SOURCE[0]}")/waits.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$1: $failures failure(s)"
    exit 1
  fi
  echo "$1: all checks passed"
}
