#!/usr/bin/env bash
# Runs the undo benchmark: 10^7 lines generated four times, three earlier
# results kept for undo.
# Usage: bench/ui/run_undo_benchmark.sh [build-dir]
set -euo pipefail
build=${1:-build}
"$build/bin/undo_benchmark" 10000000 '{n}'
