#!/usr/bin/env bash
# Times the real program from outside, on a virtual X display: start-up from
# the exec to the main window mapped, and a Generate of "No.{n}" 1..ITEMS
# from the Alt+G key press until the process stops using the CPU (its user
# and system time unchanged for 300 ms). Prints each run, then min / median.
# Usage: bench/ui/run_startup_benchmark.sh [build-dir] [runs] [items]
set -euo pipefail
build=${1:-build}
runs=${2:-7}
items=${3:-10000000}
if [[ -z ${DISPLAY:-} ]]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$build" "$runs" "$items"
fi
program=$build/bin/plenwick

now() { date +%s%N; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
ms() { echo $((($2 - $1) / 1000000)); }
stats() {  # label, values...
  local label=$1
  shift
  sorted=$(printf '%s\n' "$@" | sort -n)
  echo "$label: min $(head -n1 <<<"$sorted") ms, median $(sed -n "$((($# + 1) / 2))p" <<<"$sorted") ms"
}

starts=()
quiets=()
for ((run = 1; run <= runs; ++run)); do
  t0=$(now)
  "$program" &
  pid=$!
  until xdotool search --onlyvisible --name '^Plenwick 0\.1$' >/dev/null 2>&1; do :; done
  t1=$(now)
  starts+=("$(ms "$t0" "$t1")")
  wid=$(xdotool search --onlyvisible --name '^Plenwick 0\.1$' | head -n1)
  xdotool windowfocus --sync "$wid"
  sleep 0.3
  # Template, variable, the kind's radio group, end, start (Tab order).
  xdotool type --delay 5 'No.{n}'
  xdotool key Tab
  xdotool type --delay 5 '{n}'
  xdotool key Tab Tab
  xdotool type --delay 5 "$items"
  xdotool key Tab
  xdotool type --delay 5 '1'
  sleep 0.5
  before=$(cpu_ticks "$pid")
  t2=$(now)
  xdotool key alt+g
  last=$t2
  changed=$before
  while true; do
    sleep 0.01
    ticks=$(cpu_ticks "$pid")
    t=$(now)
    if [[ $ticks != "$changed" ]]; then
      changed=$ticks
      last=$t
    elif (((t - last) > 300000000)); then
      break
    fi
  done
  quiets+=("$(ms "$t2" "$last")")
  echo "run $run: mapped after $(ms "$t0" "$t1") ms, Generate quiet after $(ms "$t2" "$last") ms"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
done
stats "start-up to the window mapped" "${starts[@]}"
stats "Generate of $items items, key press to quiet" "${quiets[@]}"
