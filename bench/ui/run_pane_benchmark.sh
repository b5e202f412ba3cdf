#!/usr/bin/env bash
# Runs the pane benchmark: selection, copy and paste of 10,000,000 lines on a
# virtual X display (the primary selection exists only there), a single line
# of 8.9 MB in the result pane and one of 1 MB in the template pane, and the
# result pane read through its accessible interface.
# Usage: bench/ui/run_pane_benchmark.sh [build-dir]
set -euo pipefail
build=${1:-build}
xvfb-run -a -s "-screen 0 1024x768x24" "$build/bin/pane_benchmark" select 10000000
"$build/bin/pane_benchmark" longline 1000000
"$build/bin/pane_benchmark" template 1000000
"$build/bin/pane_benchmark" accessible 10000000
