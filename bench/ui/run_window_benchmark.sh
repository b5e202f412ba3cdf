#!/usr/bin/env bash
# Runs the window benchmark once per size, each in its own process.
# Usage: bench/ui/run_window_benchmark.sh [build-dir]
set -euo pipefail
build=${1:-build}
for items in 1000000 10000000; do
  "$build/bin/window_benchmark" "$items"
done
