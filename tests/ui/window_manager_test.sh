#!/usr/bin/env bash
# Starts the real plenwick binary under a window manager (openbox) on the X
# display given by the caller (run it under xvfb-run) and checks that the
# window opens centred on the screen with its frame.
# Usage: window_manager_test.sh path/to/plenwick path/to/openbox
set -uo pipefail
app=$1
openbox=$2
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
HOME=$scratch XDG_CONFIG_HOME=$scratch "$openbox" >"$scratch/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || fail "openbox did not start"

"$app" &
app_pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Plenwick 0\.1$' | head -n1)
[[ -n $wid ]] || fail "window \"Plenwick 0.1\" did not appear"

# The window is centred once its frame is known, within a second of showing.
sleep 1.5
read -r left right top bottom < <(xprop -id "$wid" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
[[ -n ${bottom:-} ]] || fail "the window manager set no frame extents"
x=$(xwininfo -id "$wid" | awk '/Absolute upper-left X/ {print $4}')
y=$(xwininfo -id "$wid" | awk '/Absolute upper-left Y/ {print $4}')
width=$(xwininfo -id "$wid" | awk '/Width:/ {print $2}')
height=$(xwininfo -id "$wid" | awk '/Height:/ {print $2}')
read -r screen_width screen_height < <(xdotool getdisplaygeometry)
# Twice the centres, to stay in whole numbers.
frame_x2=$((2 * (x - left) + width + left + right))
frame_y2=$((2 * (y - top) + height + top + bottom))
echo "frame $((x - left)),$((y - top)) $((width + left + right))x$((height + top + bottom)) on ${screen_width}x$screen_height"
((frame_x2 - screen_width >= -2 && frame_x2 - screen_width <= 2)) || fail "not centred across: frame centre $((frame_x2 / 2)), screen $((screen_width / 2))"
((frame_y2 - screen_height >= -2 && frame_y2 - screen_height <= 2)) || fail "not centred down: frame centre $((frame_y2 / 2)), screen $((screen_height / 2))"
echo "PASS"
