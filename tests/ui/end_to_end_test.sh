#!/usr/bin/env bash
# Starts the real plenwick binary on an X display (run it under xvfb-run),
# fills the form with xdotool, clicks Generate, and ends the program with
# Escape, answering Yes to the unsaved-result question.
# Usage: end_to_end_test.sh path/to/plenwick
set -uo pipefail
app=$1
fail() { echo "FAIL: $*" >&2; kill "$pid" 2>/dev/null; exit 1; }

"$app" &
pid=$!

wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Plenwick 0\.1$' | head -n1)
[[ -n $wid ]] || fail "window \"Plenwick 0.1\" did not appear"
xdotool windowfocus --sync "$wid" || fail "could not focus the window"

# The focus starts in the template pane; Tab visits the variable, then the
# end field, then the start field (template order).
xdotool type --delay 30 'No.{n}'
xdotool key --delay 30 Tab
xdotool type --delay 30 '{n}'
xdotool key --delay 30 Tab
xdotool type --delay 30 '3'
xdotool key --delay 30 Tab
xdotool type --delay 30 '1'

# "生成(&G)" sits at 358, 253, 50 x 14 of 423 x 277 dialog units: click its
# centre, scaled to the window's size.
eval "$(xdotool getwindowgeometry --shell "$wid")"
x=$((X + WIDTH * 383 / 423))
y=$((Y + HEIGHT * 260 / 277))
xdotool mousemove --sync "$x" "$y" click 1
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "the program ended after Generate"

# Escape asks before dropping the generated result (it asks only when the
# result pane holds text), then ends the program.
xdotool windowfocus --sync "$wid"
xdotool key Escape
qid=$(timeout 10 xdotool search --sync --onlyvisible --name '^plenwick$' | head -n1)
[[ -n $qid ]] || fail "no unsaved-result question: nothing was generated"
xdotool windowfocus --sync "$qid"
xdotool key y

for _ in $(seq 50); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program did not end after Escape"
wait "$pid"
status=$?
[[ $status -eq 0 ]] || fail "exit status $status"
echo "PASS"
