#!/usr/bin/env bash
# Runs the save benchmark on 10,000,000 lines under a UTF-8 locale and, when
# localedef can build one, under zh_CN.GB18030 (converted through iconv).
# Usage: bench/ui/run_save_benchmark.sh [build-dir] [folder to save in]
set -euo pipefail
build=${1:-build}
folder=${2:-${TMPDIR:-/tmp}}
LC_ALL=C.UTF-8 "$build/bin/save_benchmark" 10000000 "$folder"
locales=$(mktemp -d)
trap 'rm -rf "$locales"' EXIT
if localedef -i zh_CN -f GB18030 "$locales/zh_CN.GB18030" 2>/dev/null; then
  LOCPATH=$locales LC_ALL=zh_CN.GB18030 "$build/bin/save_benchmark" 10000000 "$folder"
else
  echo "localedef could not build zh_CN.GB18030: GB18030 run skipped"
fi
