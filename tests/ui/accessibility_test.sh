#!/usr/bin/env bash
# Runs accessibility_test.py against the real plenwick binary as a screen
# reader meets it: a private D-Bus session with the accessibility bus, which
# is switched on as a screen reader switches it on, on the X display given by
# the caller (run it under xvfb-run).
# Usage: accessibility_test.sh path/to/plenwick path/to/at-spi-bus-launcher [test.py]
# (accessibility_test.py unless another test of this folder is named)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=desktop_session.sh
source "$here/desktop_session.sh"
private_session "$0" "$@"
app=$1
launcher=$2
test=${3:-accessibility_test.py}
launcher_pid=
app_pid=
cleanup() {
  [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null
  [[ -n $launcher_pid ]] && kill "$launcher_pid" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT

start_accessibility_bus "$launcher" || exit 1

QT_QPA_PLATFORM=xcb "$app" &
app_pid=$!
# Debian's own interpreter, where python3-pyatspi is installed.
/usr/bin/python3 "$here/$test"
