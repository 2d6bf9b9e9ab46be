# Sourced by the end-to-end helpers: waits on conditions, each with a deadline, never on a
# fixed sleep.
# wait_for SECONDS COMMAND...: runs the command until it succeeds; false at the deadline.
wait_for() {
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.05
  done
}
# wait_pid PID SECONDS: waits for a child to end and returns its status; at the deadline the
# child is killed and 255 returned.
wait_pid() {
  local deadline=$((SECONDS + $2))
  while kill -0 "$1" 2>/dev/null; do
    if [ $SECONDS -ge $deadline ]; then
      kill -9 "$1" 2>/dev/null
      wait "$1" 2>/dev/null
      return 255
    fi
    sleep 0.05
  done
  wait "$1"
}
# Prefix for a program that a test stops with a signal: SIGINT, SIGTERM and SIGHUP at their
# default actions, whatever the shell that started the test ignores (a shell without job
# control starts its background jobs with SIGINT ignored, and the program keeps a signal that
# it finds ignored).
signals_default=(env --default-signal=INT,TERM,HUP)
