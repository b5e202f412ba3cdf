#!/usr/bin/env bash
# Runs the command line's tests (the native cli_tests) against the Windows
# build of plenwick-batch under wine, leaving out what windows_skips.txt
# names. Usage: run_under_wine.sh CLI_TESTS PLENWICK_BATCH_EXE [WINE]
# The caller starts the wineserver (and wine's services) first.
set -euo pipefail
tests=$1
export PLENWICK_BATCH_EXE=$(realpath "$2")  # the tests run in folders of their own
export PLENWICK_WINE=${3:-/usr/lib/wine/wine64}
skips=$(dirname "$0")/windows_skips.txt
if [[ ! -x $tests ]]; then
  echo "$tests is missing: build the release preset first (cmake --build --preset release)" >&2
  exit 1
fi
# Whole tests go to GoogleTest's negative filter; rows are left out by the tests.
filter=$(grep -v '^#' "$skips" | awk -F'  ' '$1 !~ /\// {print $1}' | paste -sd: -)
echo "Left out under wine (see $skips):"
grep -v '^#' "$skips" | sed 's/^/  /'
exec "$tests" --gtest_filter="-$filter"
