#!/usr/bin/env bash
# Installs the Debian packages Plenwick needs, in three sets:
#   run   building and running the window and plenwick-batch (scripts/run.sh)
#   test  run, and what the tests add
#   all   test, and what packaging, benchmarks and fuzzing add (scripts/test.sh)
# Recommended packages are never pulled in; a recommendation that something
# here needs is named in its set. Idempotent: apt is not touched, and sudo not
# asked for, when nothing is missing.
# Usage: scripts/install-deps.sh [run|test|all]   (default: all)
set -euo pipefail

run_set=(
  # compiler and build
  g++ make cmake
  # plenwick-batch: its option parser, its manual page and its message
  # catalogues (msgfmt builds them; xgettext and msgcmp check them)
  libcli11-dev help2man gettext
  # the window: Qt 6 with its platform plugins (only recommended by libqt6gui6),
  # QScintilla, Qt's Chinese translations and a Chinese font
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev libqscintilla2-qt6-dev
  qt6-translations-l10n fonts-wqy-microhei
  # native Wayland (the .deb recommends it)
  qt6-wayland
)
test_set=(
  # test frameworks; git lists the sources for the layout check
  googletest libgtest-dev libgmock-dev git clang-format
  # system calls traced by the file-writing tests (the folder sync, a signal at the rename)
  strace
  # the core built for Windows and its tests run there: MinGW-w64's compiler
  # (the POSIX-threads flavour, for std::thread) and wine
  g++-mingw-w64-x86-64-posix wine64
  # locale sources and charmaps, for the save test's GB2312 locale
  locales
  # desktop tests: a virtual X server, key presses, a window manager, a
  # Wayland compositor, and the install checks
  xvfb xauth xdotool x11-utils openbox weston desktop-file-utils appstream
  # the clipboard as another program reads it
  xclip
  # the reference the CSV reader is checked against (Python's csv module)
  python3
  # the window's screenshots (scripts/screenshots.sh): read from the X server
  # and written as PNG through GDK, whose bindings Orca needs anyway, so no
  # image tool is added; the speed chart (bench/chart.sh) drawn by gnuplot,
  # the build without X or Qt (gnuplot-qt would add a second Qt)
  gir1.2-gtk-3.0 gnuplot-nox
  # the accessibility bus and its Python client
  dbus dbus-x11 at-spi2-core python3-pyatspi python3-gi
  # a real screen reader, Orca, and the speech service it speaks through;
  # the test captures the speech as text with speech-dispatcher's generic
  # module and gives it libao's null driver for audio: no synthesiser or
  # sound server (speech-dispatcher-audio-plugins and libao4 come with it);
  # Orca looks for another Orca of the user with pgrep, as the test does
  orca speech-dispatcher procps
  # a real input method: fcitx5 with Rime's pinyin (fcitx5-pinyin would pull
  # in Qt 5 WebEngine for its configuration tools)
  fcitx5 fcitx5-frontend-qt6 fcitx5-rime librime-bin rime-data-pinyin-simp
)
extra_set=(
  # the Debian packages (dpkg-buildpackage with debhelper), their checks, and
  # what their autopkgtests add to the sets above
  dpkg-dev debhelper lintian autopkgtest bash-completion man-db
  # benchmarks: Google Benchmark, whole-run timing, and the tools compared against
  libbenchmark-dev hyperfine coreutils sed mawk gawk python3 diffutils time
  # fuzzing: clang with libFuzzer
  clang libclang-rt-14-dev
)

case ${1:-all} in
  run) packages=("${run_set[@]}") ;;
  test) packages=("${run_set[@]}" "${test_set[@]}") ;;
  all) packages=("${run_set[@]}" "${test_set[@]}" "${extra_set[@]}") ;;
  *) echo "usage: $0 [run|test|all]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

as_root=()
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps.sh: these packages are missing and installing them needs root:" >&2
    echo "  apt-get install --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  as_root=(sudo)
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
