#!/usr/bin/env bash
# Runs orca_test.py: the real plenwick binary read by the real Orca, in a
# private D-Bus session with the accessibility bus, under a window manager,
# on the X display given by the caller (run it under xvfb-run).
#
# Orca speaks through speech-dispatcher. A private one runs here whose only
# output module is the generic one, configured with a command that appends
# each utterance, after the time it arrived, to a file: the words a listener
# would hear, as text, at the moment a synthesiser would get them, with no
# audio device (its audio is libao's null driver). Orca's own debug log holds
# its speech too, but block-buffered: lines reach the file long after they
# are spoken.
# Usage: orca_test.sh path/to/plenwick path/to/at-spi-bus-launcher path/to/openbox
#                     path/to/orca path/to/speech-dispatcher
# With KEEP_SCRATCH set, the logs stay behind in the scratch folder it names.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=desktop_session.sh
source "$here/desktop_session.sh"
private_session "$0" "$@"
app=$1
launcher=$2
openbox=$3
orca=$4
speechd=$5

# Orca refuses to start while another Orca of this user runs, in any session.
if pgrep -u "$(id -u)" -x orca >/dev/null; then
  echo "SKIP: another Orca of this user is running"
  exit 77
fi

scratch=$(mktemp -d)
launcher_pid=
wm_pid=
speechd_pid=
orca_pid=
app_pid=
# Ends process PID with SIGNAL (TERM unless given), or with KILL when it is
# still there after 10 s.
stop() {
  local pid=$1 signal=${2:-TERM}
  [[ -n $pid ]] && kill -s "$signal" "$pid" 2>/dev/null || return 0
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  echo "killing $(cat "/proc/$pid/comm") ($pid)" >&2
  kill -KILL "$pid" 2>/dev/null
}
cleanup() {
  # Orca handles a signal only when an event wakes it, and completes its
  # debug log only when it ends so; the log is wanted after a failure only.
  if [[ -n $failed ]]; then
    kill "$orca_pid" 2>/dev/null
    stop "$app_pid"
    stop "$orca_pid"
  else
    stop "$orca_pid" KILL
    stop "$app_pid"
  fi
  stop "$speechd_pid"
  stop "$wm_pid"
  stop "$launcher_pid"
  wait 2>/dev/null
  [[ -n $failed ]] && report
  if [[ -n ${KEEP_SCRATCH:-} ]]; then
    echo "kept $scratch" >&2
  else
    rm -rf "$scratch"
  fi
}
trap cleanup EXIT
failed=
fail() {
  echo "FAIL: $*" >&2
  failed=1
  exit 1
}
# What each process said, for a failure; Orca's debug log is complete once
# Orca has ended.
report() {
  for log in speech.txt speechd/speech-dispatcher.log orca.log app.log; do
    echo "--- $log" >&2
    tail -n 20 "$scratch/$log" 2>/dev/null | cut -c1-300 >&2
  done
  echo "--- the end of Orca's debug log" >&2
  tail -n 60 "$scratch/orca-debug.txt" 2>/dev/null | cut -c1-300 >&2
}

start_accessibility_bus "$launcher" || exit 1
start_window_manager "$openbox" "$scratch" || exit 1

# The speech log: one line per utterance, the time it arrived (seconds since
# the epoch) and its text, line breaks in it made spaces.
speech=$scratch/speech.txt
cat >"$scratch/record" <<EOF
#!/bin/sh
now=\$(date +%s.%N)
text=\$(tr '\n' ' ')
printf '%s %s\n' "\$now" "\$text" >>'$speech'
EOF
chmod +x "$scratch/record"
mkdir -p "$scratch/speechd/modules"
cat >"$scratch/speechd/speechd.conf" <<EOF
LogLevel 3
LogDir "$scratch/speechd"
AudioOutputMethod "libao"
AddModule "record" "sd_generic" "record.conf"
DefaultModule record
EOF
# Utterances whole: cut neither at a length nor after punctuation.
cat >"$scratch/speechd/modules/record.conf" <<EOF
GenericExecuteSynth "printf %s \'\$DATA\' | $scratch/record"
GenericMaxChunkLength 100000000
GenericDelimiters "$(printf '\001')"
AddVoice "en" "MALE1" "record"
GenericLanguage "en" "en" "utf-8"
EOF
echo "default_driver=null" >"$scratch/.libao"
socket=$scratch/speechd.sock
HOME=$scratch LC_ALL=C.UTF-8 "$speechd" --run-single --timeout 0 --config-dir "$scratch/speechd" \
  --communication-method unix_socket --socket-path "$socket" >"$scratch/speechd.out" 2>&1 &
speechd_pid=$!
for _ in $(seq 100); do
  [[ -S $socket ]] && break
  sleep 0.1
done
[[ -S $socket ]] || { cat "$scratch/speechd.out" "$scratch/speechd/"*.log >&2; fail "speech-dispatcher did not start"; }

# Orca with its settings in the scratch folder and its messages in English;
# it says it is on once its speech works.
HOME=$scratch XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data GSETTINGS_BACKEND=memory \
  LC_ALL=C.UTF-8 SPEECHD_ADDRESS=unix_socket:$socket \
  "$orca" --user-prefs "$scratch/orca" --debug-file "$scratch/orca-debug.txt" >"$scratch/orca.log" 2>&1 &
orca_pid=$!
for _ in $(seq 300); do
  [[ -s $speech ]] && break
  kill -0 "$orca_pid" 2>/dev/null || break
  sleep 0.1
done
[[ -s $speech ]] || fail "Orca did not speak"

QT_QPA_PLATFORM=xcb "$app" >"$scratch/app.log" 2>&1 &
app_pid=$!
# Debian's own interpreter, where python3-pyatspi is installed.
/usr/bin/python3 "$here/orca_test.py" "$speech" || failed=1
[[ -z $failed ]]
