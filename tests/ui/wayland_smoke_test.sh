#!/usr/bin/env bash
# Starts the real plenwick binary natively on Wayland, under a headless weston
# with its own runtime folder, checks that the window comes up (the client
# sets the toplevel's title) and that the program stays up for a few seconds,
# then ends it. The compositor is always killed.
# Usage: wayland_smoke_test.sh path/to/plenwick path/to/weston
set -uo pipefail
app=$1
weston=$2
runtime=$(mktemp -d)
chmod 700 "$runtime"
socket=plenwick-smoke
weston_pid=
app_pid=

# SIGTERM first, so that weston ends its helper clients and reaps them;
# SIGKILL if it has not ended within 2 s.
stop() {
  kill -TERM "$1" 2>/dev/null || return 0
  for _ in $(seq 20); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}
cleanup() {
  [[ -n $app_pid ]] && stop "$app_pid"
  [[ -n $weston_pid ]] && stop "$weston_pid"
  rm -rf "$runtime"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  echo "--- weston:" >&2; tail -n 20 "$runtime/weston.log" >&2
  echo "--- plenwick:" >&2; grep -v '^\[' "$runtime/app.log" | tail -n 20 >&2
  exit 1
}

XDG_RUNTIME_DIR=$runtime "$weston" --backend=headless-backend.so --socket="$socket" --idle-time=0 \
  >"$runtime/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do
  [[ -S $runtime/$socket ]] && break
  kill -0 "$weston_pid" 2>/dev/null || fail "weston ended at start-up"
  sleep 0.1
done
[[ -S $runtime/$socket ]] || fail "weston made no socket"

# WAYLAND_DEBUG logs the client's requests; no X display to fall back to.
env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client \
  "$app" >"$runtime/app.log" 2>&1 &
app_pid=$!

for _ in $(seq 100); do
  grep -q 'set_title("Plenwick 0.1")' "$runtime/app.log" && break
  kill -0 "$app_pid" 2>/dev/null || fail "the program ended at start-up"
  sleep 0.1
done
grep -q 'set_title("Plenwick 0.1")' "$runtime/app.log" || fail "no window \"Plenwick 0.1\" on the compositor"
sleep 3
kill -0 "$app_pid" 2>/dev/null || fail "the program ended within 3 s of showing its window"

kill -TERM "$app_pid"
for _ in $(seq 50); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not end on SIGTERM"
wait "$app_pid" 2>/dev/null
app_pid=
echo "plenwick came up on Wayland and stayed up"
