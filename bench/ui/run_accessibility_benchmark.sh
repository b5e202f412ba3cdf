#!/usr/bin/env bash
# Times the result pane as a screen reader reads it over AT-SPI, with a large
# result shown (accessibility_benchmark.py), on a virtual X display with a
# private D-Bus session and the accessibility bus switched on.
# Usage: bench/ui/run_accessibility_benchmark.sh [build-dir] [lines]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
lines=${2:-10000000}
here=$(cd "$(dirname "$0")" && pwd)
launcher=/usr/libexec/at-spi-bus-launcher
export build lines here launcher
xvfb-run -a -s "-screen 0 1024x768x24" dbus-run-session -- bash -c '
  "$launcher" --launch-immediately &
  sleep 0.5
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null
  QT_QPA_PLATFORM=xcb "$build/bin/plenwick" &
  app=$!
  status=0
  /usr/bin/python3 "$here/accessibility_benchmark.py" "$lines" "$app" || status=$?
  kill "$app" %1 2>/dev/null
  exit $status' 2>&1 | grep -v -e "fd limit" -e "XDG_RUNTIME_DIR" -e "dbus-daemon\[" -e "SpiRegistry"
