#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Idempotent: packages already present are skipped, and apt is not touched at all
# when nothing is missing.
set -euo pipefail

packages=(
  # toolchain and test frameworks
  build-essential cmake pkg-config git
  # the command line's option parser and its manual page
  libcli11-dev help2man
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  # the source layout the tree follows (.clang-format)
  clang-format
  # the window
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
  libqscintilla2-qt6-dev libgl-dev
  fonts-wqy-microhei
  # native Wayland (the .deb recommends it); weston runs the Wayland smoke test
  qt6-wayland weston
  # locale sources and charmaps, for the save test's GB2312 locale
  locales
  # desktop tests and install checks
  xvfb xauth xdotool desktop-file-utils appstream
  # a real input method (fcitx5 with pinyin), the accessibility bus and its
  # Python client, and a window manager, for the desktop tests
  fcitx5 fcitx5-frontend-qt6 fcitx5-chinese-addons fcitx5-pinyin dbus dbus-x11
  at-spi2-core python3-pyatspi python3-gi openbox x11-utils
  # the Debian package's checks
  lintian
  # tools the comparison benchmark times against
  coreutils sed mawk gawk python3 diffutils time
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y "${missing[@]}"
