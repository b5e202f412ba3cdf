#!/usr/bin/env bash
# Starts the real plenwick binary under a window manager (openbox) on the X
# display given by the caller (run it under xvfb-run) and checks that the
# window opens centred on the screen with its frame.
# Usage: window_manager_test.sh path/to/plenwick path/to/openbox
set -uo pipefail
app=$1
openbox=$2
# shellcheck source=desktop_session.sh
source "$(dirname "$0")/desktop_session.sh"
wm_pid=
app_pid=
cleanup() {
  [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null
  [[ -n $wm_pid ]] && kill "$wm_pid" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'cleanup; rm -rf "$scratch"' EXIT
start_window_manager "$openbox" "$scratch" || exit 1

"$app" 2>"$scratch/app.log" &
app_pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Plenwick 0\.1$' | head -n1)
[[ -n $wid ]] || fail "window \"Plenwick 0.1\" did not appear"
echo "window $wid on $DISPLAY"

# Twice the offset of the frame's centre from the screen's, across and down
# (whole numbers), once the window manager has framed the window.
offsets() {
  local left right top bottom x y width height screen_width screen_height
  read -r left right top bottom < <(xprop -id "$wid" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //; s/,//gp')
  [[ -n ${bottom:-} ]] || return 1
  x=$(xwininfo -id "$wid" | awk '/Absolute upper-left X/ {print $4}')
  y=$(xwininfo -id "$wid" | awk '/Absolute upper-left Y/ {print $4}')
  width=$(xwininfo -id "$wid" | awk '/Width:/ {print $2}')
  height=$(xwininfo -id "$wid" | awk '/Height:/ {print $2}')
  read -r screen_width screen_height < <(xdotool getdisplaygeometry)
  echo "$((2 * (x - left) + width + left + right - screen_width)) $((2 * (y - top) + height + top + bottom - screen_height))"
}
# The window centres itself again once its frame is known: wait for that.
across=
down=
for _ in $(seq 200); do
  if read -r across down < <(offsets) && ((across >= -2 && across <= 2 && down >= -2 && down <= 2)); then
    echo "PASS"
    exit 0
  fi
  sleep 0.1
done
[[ -n $across ]] || fail "the window manager set no frame extents"
xprop -id "$wid" _NET_FRAME_EXTENTS >&2
xwininfo -id "$wid" | grep -E 'Absolute|Width|Height' >&2
cat "$scratch/app.log" >&2
fail "not centred with its frame: the frame's centre is $((across / 2)) px across and $((down / 2)) px down from the screen's"
