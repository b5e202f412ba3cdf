#!/usr/bin/env bash
# Whole-run figures for large templates, plenwick-batch against python3:
#   T1 a 200 MB template file with 10,000,000 occurrences of the variable,
#      one item (python3: str.replace over the file's text);
#   T2 a 1 MB template of 'a' with a 100 KB variable of 'a's ending in 'b',
#      the worst case of a naive search (python3: the same replace).
# Each job's outputs are compared with cmp first; then hyperfine times the
# two with output to /dev/null and reports their medians, and /usr/bin/time
# one run of each for its peak memory.
#
# Usage: bench/large_template.sh [PATH-TO-PLENWICK-BATCH] [RUNS]
#   LINES in the environment sets T1's occurrences (default 10000000; each
#   line is 20 bytes).
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
PB=${1:-$root/build/bin/plenwick-batch}
RUNS=${2:-3}
LINES=${LINES:-10000000}
[[ -x $PB ]] || { echo "large_template.sh: no plenwick-batch at '$PB'" >&2; exit 2; }
command -v hyperfine >/dev/null || { echo "large_template.sh: needs hyperfine" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "large_template.sh: needs /usr/bin/time" >&2; exit 2; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/plenwick-large.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

python3 - "$tmp" "$LINES" <<'PY'
import sys
tmp, lines = sys.argv[1], int(sys.argv[2])
with open(f"{tmp}/t1.txt", "w", newline="") as f:
    block = "line {n} of text ..\n" * 10000  # 20 bytes a line
    for _ in range(lines // 10000):
        f.write(block)
with open(f"{tmp}/t2.txt", "w", newline="") as f:
    f.write("a" * 1000000)
with open(f"{tmp}/v2.txt", "w", newline="") as f:
    f.write("a" * 99999 + "b")
with open(f"{tmp}/replace.py", "w") as f:
    f.write("""import sys
text = open(sys.argv[1], encoding="utf-8", newline="").read()
variable = sys.argv[2] if not sys.argv[2].startswith("@") else open(sys.argv[2][1:], encoding="utf-8").read()
sys.stdout.write(text.replace(variable, "1"))
""")
PY

job() {
  local name=$1 template=$2 variable=$3 pyvariable=$4
  "$PB" --template-file "$template" --variable "$variable" --start 1 --end 1 >"$tmp/out.pb"
  python3 "$tmp/replace.py" "$template" "$pyvariable" >"$tmp/out.py"
  cmp "$tmp/out.pb" "$tmp/out.py" || { echo "$name: outputs differ" >&2; exit 1; }
  rm -f "$tmp/out.pb" "$tmp/out.py"
  echo "== $name"
  local pb=("$PB" --template-file "$template" --variable "$variable" --start 1 --end 1)
  local py=(python3 "$tmp/replace.py" "$template" "$pyvariable")
  hyperfine --runs "$RUNS" --style basic --export-json "$tmp/times.json" \
    -n plenwick-batch "$(printf '%q ' "${pb[@]}")" -n python3 "$(printf '%q ' "${py[@]}")"
  python3 - "$tmp/times.json" <<'PY'
import json, sys
for r in json.load(open(sys.argv[1]))["results"]:
    print(f"   {r['command']}: median {r['median']:.3f} s")
PY
  for tool in pb py; do
    local -n cmd=$tool
    /usr/bin/time -f "   peak memory of ${cmd[0]##*/}: %M KiB" "${cmd[@]}" >/dev/null
  done
}

job "T1 200 MB template, 10,000,000 occurrences" "$tmp/t1.txt" "{n}" "{n}"
job "T2 1 MB template, 100 KB variable" "$tmp/t2.txt" "$(cat "$tmp/v2.txt")" "@$tmp/v2.txt"
