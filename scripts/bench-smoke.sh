#!/usr/bin/env bash
# Runs every benchmark once on small sizes so none of them can rot unnoticed.
# Nothing is timed against a goal here; the figures are in docs/performance.md.
# Usage: scripts/bench-smoke.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
bin=$build/bin
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

for core in core_benchmark multi_batch_benchmark numeral_benchmark; do
  "$bin/$core" --benchmark_min_time=0.001 >"$scratch/$core.txt"
done
N1=2000 N3=2000 N4=2000 N5=2000 N6=2000 N7=14000 N8=10 N9=2000 ROUNDS=1 \
  bash bench/compare.sh "$bin/plenwick-batch" >"$scratch/compare.txt"
LINES=10000 bash bench/large_template.sh "$bin/plenwick-batch" 1 >"$scratch/large.txt"
ROWS=2000 FILES=200 SED_FILES=20 bash bench/table_runs.sh "$bin/plenwick-batch" 1 >"$scratch/tables.txt"
if [[ -x $bin/window_benchmark ]]; then
  QT_QPA_PLATFORM=offscreen "$bin/window_benchmark" 2000 >"$scratch/window.txt"
  QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 "$bin/save_benchmark" 2000 "$scratch" >"$scratch/save.txt"
  QT_QPA_PLATFORM=offscreen "$bin/pane_benchmark" longline 2000 >"$scratch/longline.txt"
  QT_QPA_PLATFORM=offscreen "$bin/pane_benchmark" template 2000 >"$scratch/template.txt"
  xvfb-run -a -s "-screen 0 1024x768x24" "$bin/pane_benchmark" select 2000 >"$scratch/select.txt"
  QT_QPA_PLATFORM=offscreen "$bin/pane_benchmark" accessible 2000 >"$scratch/accessible.txt"
  bash bench/ui/run_accessibility_benchmark.sh "$build" 2000 >"$scratch/accessibility-bus.txt"
fi
echo "benchmarks ran: $(cd "$scratch" && echo *.txt)"
