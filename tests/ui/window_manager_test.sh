#!/usr/bin/env bash
# Starts the real plenwick binary under a window manager (openbox) on the X
# display given by the caller (run it under xvfb-run) and checks that the
# window opens centred on the screen with its frame; where the frame is
# larger than the available area (a large QT_SCALE_FACTOR), that its title bar
# and left edge are inside it.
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

# Where the frame is along one axis: its start and size, and the available
# area's. A frame that fits is centred (twice the offset of the centres, a
# whole number, within 2 px); a larger one starts where the area does, so
# its title bar and left edge stay reachable.
placed() {
  local start=$1 size=$2 area_start=$3 area_size=$4
  if ((size <= area_size)); then
    local twice=$((2 * (start - area_start) + size - area_size))
    ((twice >= -2 && twice <= 2))
  else
    ((start >= area_start && start <= area_start + 1))
  fi
}
# The frame's left, top, width and height, once the window manager has
# framed the window.
frame() {
  local left right top bottom x y width height
  read -r left right top bottom < <(xprop -id "$wid" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //; s/,//gp')
  [[ -n ${bottom:-} ]] || return 1
  x=$(xwininfo -id "$wid" | awk '/Absolute upper-left X/ {print $4}')
  y=$(xwininfo -id "$wid" | awk '/Absolute upper-left Y/ {print $4}')
  width=$(xwininfo -id "$wid" | awk '/Width:/ {print $2}')
  height=$(xwininfo -id "$wid" | awk '/Height:/ {print $2}')
  echo "$((x - left)) $((y - top)) $((width + left + right)) $((height + top + bottom))"
}
# The available area on the first desktop: the screen less what panels
# reserve.
read -r area_x area_y area_width area_height _ < <(xprop -root _NET_WORKAREA | sed -n 's/.*= //; s/,//gp')
# The window places itself again once its frame is known: wait for that.
frame_x=
for _ in $(seq 200); do
  if read -r frame_x frame_y frame_width frame_height < <(frame) &&
    placed "$frame_x" "$frame_width" "$area_x" "$area_width" &&
    placed "$frame_y" "$frame_height" "$area_y" "$area_height"; then
    echo "PASS: the frame at $frame_x, $frame_y, $frame_width x $frame_height in $area_x, $area_y, $area_width x $area_height"
    exit 0
  fi
  sleep 0.1
done
[[ -n $frame_x ]] || fail "the window manager set no frame extents"
xprop -id "$wid" _NET_FRAME_EXTENTS >&2
xwininfo -id "$wid" | grep -E 'Absolute|Width|Height' >&2
cat "$scratch/app.log" >&2
fail "the frame at $frame_x, $frame_y, $frame_width x $frame_height is not centred in the available area" \
  "$area_x, $area_y, $area_width x $area_height, nor, where larger, at its start"
