#!/usr/bin/env bash
# Takes the window's pictures for the documentation: starts the real window on
# a virtual X display under a window manager (openbox), at 100 % and at 200 %
# (QT_SCALE_FACTOR=2), fills the form and generates as a user does, and saves
# the window with its frame as OUTPUT-FOLDER/window.png and window@2x.png.
# Prints one line per picture: its name, its size and the window's size and
# frame extents (left, right, top, bottom) as the X server reports them.
# Usage: scripts/screenshots.sh [OUTPUT-FOLDER]   (default: docs/images)
#   PLENWICK=PATH   the window's binary (default: build/bin/plenwick, built by
#                   the release preset)
#   XVFB_DISPLAY=N  the first X display number to try (default: 99)
# Needs the test set of scripts/install-deps.sh.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
here=$root/scripts
# shellcheck source-path=SCRIPTDIR source=../tests/ui/desktop_session.sh
source "$root/tests/ui/desktop_session.sh"

die() { echo "screenshots.sh: $*" >&2; exit 1; }

# One picture, run by the loop below in its own X server and D-Bus session:
# --session SCALE FILE.
if [[ ${1:-} == --session ]]; then
  private_session "$0" "$@"
  scale=$2 file=$3
  launcher=
  for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
    [[ -x $candidate ]] && launcher=$candidate && break
  done
  [[ -n $launcher ]] || die "at-spi-bus-launcher missing (at-spi2-core)"
  launcher_pid='' wm_pid='' app_pid=''
  scratch=$(mktemp -d)
  # shellcheck disable=SC2317  # run by the trap
  cleanup() {
    local pid
    for pid in $app_pid $wm_pid $launcher_pid; do
      kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$scratch"
  }
  trap cleanup EXIT
  start_accessibility_bus "$launcher"
  start_window_manager "$(command -v openbox)" "$scratch"
  QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale "$PLENWICK" 2>"$scratch/plenwick.log" &
  app_pid=$!
  # Debian's own interpreter, where python3-pyatspi and python3-gi are. Its
  # report goes to the caller's output, fd 3; what the session's services
  # print goes to the error output.
  if ! /usr/bin/python3 "$here/screenshot_window.py" "$file" "$app_pid" >&3; then
    cat "$scratch/plenwick.log" >&2
    exit 1
  fi
  exit 0
fi

out=${1:-$root/docs/images}
export PLENWICK=${PLENWICK:-$root/build/bin/plenwick}
[[ -x $PLENWICK ]] || die "no executable window at '$PLENWICK' (build it: cmake --build --preset release)"
for tool in xvfb-run openbox xdotool xwininfo xprop dbus-run-session; do
  command -v "$tool" >/dev/null || die "missing $tool (scripts/install-deps.sh test)"
done
mkdir -p "$out"
display=${XVFB_DISPLAY:-99}
# Screens large enough for the window and its frame at each scale.
for shot in "1 1280x1024 window.png" "2 2560x2048 window@2x.png"; do
  read -r scale screen name <<<"$shot"
  # -noreset: the server would reset when its last client leaves, between
  # the window manager's start and the window's.
  xvfb-run -a -n "$display" -s "-screen 0 ${screen}x24 -noreset" "$0" --session "$scale" "$out/$name" 3>&1 >&2
done
