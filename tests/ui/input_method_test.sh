#!/usr/bin/env bash
# Runs the input method test under a real fcitx5 with pinyin (Rime's
# simplified pinyin): a private D-Bus session and a scratch profile (home,
# configuration, data), on the X display
# given by the caller (run it under xvfb-run). fcitx5 and the bus end with it.
# Usage: input_method_test.sh path/to/ui_input_method_tests
set -uo pipefail
test_binary=$1
if [[ -z ${DBUS_SESSION_BUS_ADDRESS_PRIVATE:-} ]]; then
  exec env DBUS_SESSION_BUS_ADDRESS_PRIVATE=1 dbus-run-session -- "$0" "$@"
fi
scratch=$(mktemp -d)
fcitx_pid=
cleanup() {
  [[ -n $fcitx_pid ]] && kill "$fcitx_pid" 2>/dev/null && wait "$fcitx_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
export HOME=$scratch XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data XDG_CACHE_HOME=$scratch/cache
mkdir -p "$XDG_CONFIG_HOME/fcitx5"
# One group: the US keyboard and Rime, Rime the input method switched on.
cat >"$XDG_CONFIG_HOME/fcitx5/profile" <<'PROFILE'
[Groups/0]
Name=Default
Default Layout=us
DefaultIM=rime

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=rime
Layout=

[GroupOrder]
0=Default
PROFILE

# Rime with one schema, simplified pinyin, deployed before fcitx5 starts so
# the first key press does not race the deployment.
rime_dir=$XDG_DATA_HOME/fcitx5/rime
mkdir -p "$rime_dir"
printf 'patch:\n  schema_list:\n    - schema: pinyin_simp\n' >"$rime_dir/default.custom.yaml"
if ! rime_deployer --build "$rime_dir" /usr/share/rime-data "$rime_dir/build" >"$scratch/rime.log" 2>&1; then
  echo "FAIL: Rime could not deploy simplified pinyin" >&2
  cat "$scratch/rime.log" >&2
  exit 1
fi

fcitx5 --disable=all --enable=dbus,dbusfrontend,keyboard,rime >"$scratch/fcitx5.log" 2>&1 &
fcitx_pid=$!
# Ready when its bus name has an owner and it answers a call (its event loop
# runs only after every add-on has loaded). Asking before the name is owned
# would start a second fcitx5 through D-Bus activation.
owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.fcitx.Fcitx5 2>/dev/null | grep -q 'boolean true'
}
ready=
for _ in $(seq 150); do
  if owned && dbus-send --session --print-reply --dest=org.fcitx.Fcitx5 /controller \
    org.fcitx.Fcitx.Controller1.State >/dev/null 2>&1; then ready=1; break; fi
  kill -0 "$fcitx_pid" 2>/dev/null || break
  sleep 0.1
done
if [[ -z $ready ]]; then
  echo "FAIL: fcitx5 did not come up with pinyin" >&2
  cat "$scratch/fcitx5.log" >&2
  exit 1
fi
QT_IM_MODULE=fcitx QT_QPA_PLATFORM=xcb "$test_binary"
