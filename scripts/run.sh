#!/usr/bin/env bash
# Builds the window and plenwick-batch, without the tests and benchmarks, and
# starts the window. Installs only what building and running need.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh run
cmake --preset run >/dev/null
cmake --build --preset run -j"$(nproc)"
exec build/bin/plenwick "$@"
