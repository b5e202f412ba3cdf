#!/usr/bin/env bash
# Times the real program from outside, on a virtual X display: start-up from
# the exec to the main window mapped (and the program's CPU time by then), and
# a Generate of "No.{n}" 1..ITEMS from the Alt+G key press until the process
# stops using the CPU (its user and system time unchanged for 300 ms). Prints
# each run, then min / median.
# BUS: "none" (default) runs without a session bus, as xvfb-run does: Qt's
# accessibility bridge then has libdbus start one (dbus-launch) while the
# program starts. "session" gives it what a desktop has: a session bus with
# the accessibility bus running (no screen reader on).
# Usage: bench/ui/run_startup_benchmark.sh [build-dir] [runs] [items] [BUS]
set -euo pipefail
build=${1:-build}
runs=${2:-7}
items=${3:-10000000}
bus=${4:-none}
if [[ $bus == session && -z ${PLENWICK_BENCH_BUS:-} ]]; then
  launcher=
  for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
    [[ -x $candidate ]] && launcher=$candidate && break
  done
  [[ -n $launcher ]] || { echo "at-spi-bus-launcher not found" >&2; exit 1; }
  exec env PLENWICK_BENCH_BUS=1 dbus-run-session -- "$0" "$build" "$runs" "$items" session "$launcher"
fi
if [[ $bus == session && -z ${PLENWICK_BENCH_BUS_UP:-} ]]; then
  # The accessibility bus and its registry, running before the program
  # starts, as on a desktop where other programs have started them.
  "$5" --launch-immediately &
  launcher_pid=$!
  trap 'kill $launcher_pid 2>/dev/null' EXIT
  for _ in $(seq 50); do
    address=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
      2>/dev/null) && break
    sleep 0.1
  done
  dbus-send --bus="${address// /}" --print-reply --dest=org.a11y.atspi.Registry /org/a11y/atspi/registry \
    org.freedesktop.DBus.Peer.Ping >/dev/null
  PLENWICK_BENCH_BUS_UP=1 "$0" "$build" "$runs" "$items" session
  exit
fi
if [[ -z ${DISPLAY:-} ]]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$build" "$runs" "$items" "$bus"
fi
program=$build/bin/plenwick

# The clock, the program's CPU time and the pause between readings are all
# bash builtins, so that the loop watching the program starts no process and
# takes as little as it can from the program on a small machine.
now() {  # REPLY: nanoseconds
  local t=${EPOCHREALTIME/./}
  REPLY=$((10#$t * 1000))
}
cpu_ticks() {  # REPLY: user + system time in clock ticks
  local stat fields
  read -r stat <"/proc/$1/stat"
  read -ra fields <<<"${stat##*) }"
  REPLY=$((fields[11] + fields[12]))
}
exec {pause}<> <(:)
tick=$(getconf CLK_TCK)
ms() { echo $((($2 - $1) / 1000000)); }
stats() {  # label, values...
  local label=$1
  shift
  sorted=$(printf '%s\n' "$@" | sort -n)
  echo "$label: min $(head -n1 <<<"$sorted") ms, median $(sed -n "$((($# + 1) / 2))p" <<<"$sorted") ms"
}

coproc XEV { exec stdbuf -oL xev -root -event substructure; }
trap 'kill $XEV_PID 2>/dev/null' EXIT
sleep 0.3
starts=()
startCpus=()
quiets=()
quietCpus=()
for ((run = 1; run <= runs; ++run)); do
  now
  t0=$REPLY
  "$program" &
  pid=$!
  # The first top-level window mapped (the X server's own report, so that no
  # polling competes with the program for the CPU), then checked by name.
  while read -r line <&"${XEV[0]}"; do
    [[ $line == MapNotify* ]] || continue
    read -r line <&"${XEV[0]}"
    [[ $line == *"override NO"* ]] && break
  done
  now
  t1=$REPLY
  xdotool search --onlyvisible --name '^Plenwick 0\.1$' >/dev/null
  starts+=("$(ms "$t0" "$t1")")
  cpu_ticks "$pid"
  startCpus+=("$((REPLY * 1000 / tick))")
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
  cpu_ticks "$pid"
  before=$REPLY
  now
  t2=$REPLY
  xdotool key alt+g
  last=$t2
  changed=$before
  while true; do
    read -rt 0.01 -u "$pause" || true
    cpu_ticks "$pid"
    ticks=$REPLY
    now
    t=$REPLY
    if [[ $ticks != "$changed" ]]; then
      changed=$ticks
      last=$t
    elif (((t - last) > 300000000)); then
      break
    fi
  done
  quiets+=("$(ms "$t2" "$last")")
  quietCpus+=("$(((changed - before) * 1000 / tick))")
  echo "run $run: mapped after $(ms "$t0" "$t1") ms (CPU ${startCpus[-1]} ms), Generate quiet after $(ms "$t2" "$last") ms (CPU ${quietCpus[-1]} ms)"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
done
echo "bus: $bus"
stats "start-up to the window mapped" "${starts[@]}"
stats "the program's CPU time by then" "${startCpus[@]}"
stats "Generate of $items items, key press to quiet" "${quiets[@]}"
stats "the program's CPU time in it" "${quietCpus[@]}"
