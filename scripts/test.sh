#!/usr/bin/env bash
# Builds everything and runs every test: the release build, every test again
# under AddressSanitizer and UndefinedBehaviorSanitizer, a bounded fuzzing run,
# plenwick-batch.exe built for Windows with its tests (and the release build's
# command-line tests against it) under wine, its zip, and the Debian packages
# with their checks. Installs what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh all
jobs=$(nproc)

echo "== the sources follow .clang-format"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

echo "== release build and all tests"
cmake --preset release
cmake --build --preset release -j"$jobs"
ctest --preset release -j"$jobs"

echo "== every benchmark once, briefly (a smoke run: nothing is timed or compared)"
bash scripts/bench-smoke.sh build

echo "== everything again under ASan + UBSan"
cmake --preset asan
cmake --build --preset asan -j"$jobs"
# The preset suppresses leaks inside the system's font and display libraries.
ctest --preset asan -j"$jobs"

echo "== fuzzing the request, the form, the table reader and the path rules (${FUZZ_SECONDS:-60} s a core, side by side)"
cmake --preset fuzz
cmake --build --preset fuzz -j"$jobs"
# New inputs go to a working corpus in the build folder; seeds in the tree
# are only read. Crash files go to the build folder, never into the tree.
fuzz() {  # target, seed folder (or ""), then libFuzzer's further options
  local target=$1 seeds=$2 log=build-fuzz/$1.log
  shift 2
  mkdir -p "build-fuzz/corpus-$target" build-fuzz/artifacts
  if ! "build-fuzz/bin/$target" -max_total_time="${SECONDS_EACH:-${FUZZ_SECONDS:-60}}" -max_len=512 -print_final_stats=1 \
    -artifact_prefix="$PWD/build-fuzz/artifacts/" "$@" "build-fuzz/corpus-$target" ${seeds:+"$seeds"} >"$log" 2>&1; then
    cat "$log"
    echo "Fuzzing $target failed; the input is in build-fuzz/artifacts/." >&2
    exit 1
  fi
  grep -E '^(Done|stat::)' "$log"  # the run count and final statistics; the whole report is in the log
}
# Two cores side by side, each shared by two targets in turn, so the stage
# takes as long as it did with one target a core.
half=$(((${FUZZ_SECONDS:-60} + 1) / 2))
{ SECONDS_EACH=$half fuzz fuzz_form fuzz/corpus -dict=fuzz/fuzz_form.dict && SECONDS_EACH=$half fuzz fuzz_table ""; } &
form_pid=$!
{ SECONDS_EACH=$half fuzz fuzz_request "" && SECONDS_EACH=$half fuzz fuzz_path_template ""; } &
request_pid=$!
fuzz_failed=0
wait "$form_pid" || fuzz_failed=1
wait "$request_pid" || fuzz_failed=1
((fuzz_failed == 0)) || exit 1

echo "== plenwick-batch.exe built for Windows (MinGW-w64), its tests and the command line's run under wine, the zip"
# A prefix of the build's own, and one wineserver kept for every test: a
# first run starts wine's services, which would otherwise hold the caller's
# pipes, and each later start would pay for a new server.
export WINEPREFIX=$PWD/build-windows/wine WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
cmake --preset windows
/usr/lib/wine/wineserver -p
/usr/lib/wine/wine64 cmd /c exit </dev/null >/dev/null 2>&1 || true
cmake --build --preset windows -j"$jobs"
windows_status=0
# cli_tests_under_wine runs the release build's command-line tests against
# the .exe; windows_zip makes the zip in a scratch folder and checks it.
ctest --preset windows -j"$jobs" || windows_status=$?
# The download itself: build-windows/package/plenwick-batch-VERSION-windows-x86_64.zip
((windows_status != 0)) || (cd build-windows && cpack -G ZIP -B package >/dev/null) || windows_status=$?
/usr/lib/wine/wineserver -k || true
((windows_status == 0)) || exit 1

echo "== the Debian packages: built twice from debian/, lintian, autopkgtest"
bash scripts/package.sh

echo "All test stages passed."
