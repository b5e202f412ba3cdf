# shellcheck shell=bash disable=SC2034  # the pids are the caller's
# Pieces of a desktop session the window tests share; source it from a test
# script that runs on an X display (under xvfb-run). Each start_ function
# sets the id of the process it starts, for the caller to end.

# Runs the calling script again, with its arguments, in a D-Bus session of its
# own: private_session "$0" "$@". Returns when it already runs in one.
private_session() {
  [[ -n ${PLENWICK_PRIVATE_BUS:-} ]] || exec env PLENWICK_PRIVATE_BUS=1 dbus-run-session -- "$@"
}

# start_accessibility_bus LAUNCHER: the session's accessibility bus, switched
# on as a screen reader switches it on. Sets launcher_pid.
start_accessibility_bus() {
  "$1" --launch-immediately &
  launcher_pid=$!
  for _ in $(seq 50); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true' && break
    sleep 0.1
  done
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null || {
    echo "FAIL: the accessibility bus did not start" >&2
    return 1
  }
}

# start_window_manager OPENBOX DIR: openbox, with DIR as its home and its log
# in DIR/openbox.log, once it manages the display. Sets wm_pid.
start_window_manager() {
  HOME=$2 XDG_CONFIG_HOME=$2 "$1" >"$2/openbox.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  cat "$2/openbox.log" >&2
  echo "FAIL: openbox did not start on $DISPLAY" >&2
  return 1
}
