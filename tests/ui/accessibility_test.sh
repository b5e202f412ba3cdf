#!/usr/bin/env bash
# Runs accessibility_test.py against the real plenwick binary as a screen
# reader meets it: a private D-Bus session with the accessibility bus, which
# is switched on as a screen reader switches it on, on the X display given by
# the caller (run it under xvfb-run).
# Usage: accessibility_test.sh path/to/plenwick path/to/at-spi-bus-launcher
set -uo pipefail
if [[ -z ${PLENWICK_PRIVATE_BUS:-} ]]; then
  exec env PLENWICK_PRIVATE_BUS=1 dbus-run-session -- "$0" "$@"
fi
app=$1
launcher=$2
here=$(cd "$(dirname "$0")" && pwd)
launcher_pid=
app_pid=
cleanup() {
  [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null
  [[ -n $launcher_pid ]] && kill "$launcher_pid" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT

"$launcher" --launch-immediately &
launcher_pid=$!
for _ in $(seq 50); do
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true' && break
  sleep 0.1
done
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
  string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null || {
  echo "FAIL: the accessibility bus did not start" >&2
  exit 1
}

QT_QPA_PLATFORM=xcb "$app" &
app_pid=$!
# Debian's own interpreter, where python3-pyatspi is installed.
/usr/bin/python3 "$here/accessibility_test.py"
