#!/usr/bin/env bash
# Builds everything and runs every test: the release build, every test again
# under AddressSanitizer and UndefinedBehaviorSanitizer, and a bounded fuzzing
# run. Installs what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=$(nproc)

echo "== release build and all tests"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPLENWICK_BUILD_GUI=ON -DPLENWICK_BUILD_BENCH=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

echo "== the Debian package, checked by lintian"
rm -f build/plenwick_*.deb
(cd build && cpack -G DEB >/dev/null)
lintian --fail-on error,warning build/plenwick_*.deb

echo "== everything again under ASan + UBSan"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLENWICK_SANITIZE=ON \
  -DPLENWICK_BUILD_GUI=ON -DPLENWICK_BUILD_BENCH=OFF
cmake --build build-asan -j"$jobs"
# Leaks inside the system's font and display libraries are not ours.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions=$PWD/tests/ui/lsan.supp \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

echo "== fuzzing the generators (${FUZZ_SECONDS:-60} s each)"
CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLENWICK_FUZZ=ON -DPLENWICK_SANITIZE=ON \
  -DPLENWICK_BUILD_GUI=OFF -DPLENWICK_BUILD_BENCH=OFF
cmake --build build-fuzz -j"$jobs" --target fuzz_generate fuzz_multi
# New inputs go to a working corpus in the build folder; seeds in the tree
# are only read. Crash files go to the build folder, never into the tree.
fuzz() {  # target, seed folder (or ""), then libFuzzer's further options
  local target=$1 seeds=$2 log=build-fuzz/$1.log
  shift 2
  mkdir -p "build-fuzz/corpus-$target" build-fuzz/artifacts
  if ! "build-fuzz/bin/$target" -max_total_time="${FUZZ_SECONDS:-60}" -max_len=512 -print_final_stats=1 \
    -artifact_prefix="$PWD/build-fuzz/artifacts/" "$@" "build-fuzz/corpus-$target" ${seeds:+"$seeds"} >"$log" 2>&1; then
    cat "$log"
    echo "Fuzzing $target failed; the input is in build-fuzz/artifacts/." >&2
    exit 1
  fi
  grep -E '^(Done|stat::)' "$log"  # the run count and final statistics; the whole report is in the log
}
fuzz fuzz_generate fuzz/corpus -dict=fuzz/fuzz_generate.dict
fuzz fuzz_multi ""

echo "All test stages passed."
