#!/usr/bin/env bash
# Whole runs of tables and of a file per item, timed by hyperfine against the
# tools a user would reach for otherwise, and peak memory by /usr/bin/time.
#
#   T1  a ROWS-row, 5-column CSV (quoted fields, Chinese text) through a
#       3-line template to standard output: plenwick-batch, Python's csv
#       module with str.replace, and cat reading the file;
#   T2  the same to --output /dev/null, with --progress and with --no-progress;
#   T3  FILES files of about 1 KB with --output-each, awk's print > file, a
#       bash loop of builtins (printf with a redirection, no process per
#       file) and the common loop that runs sed per file (neither awk nor the
#       loops write atomically or sync; the sed loop is timed on SED_FILES
#       (2000) files and scaled);
#   M   peak memory for ROWS and 10 x ROWS rows read from a pipe.
#
# Every contender's output is compared first (cmp, diff -r); any difference
# fails the script.
#
# Usage: bench/table_runs.sh [PATH-TO-PLENWICK-BATCH] [RUNS]
#   ROWS (1000000) and FILES (100000) in the environment shrink the jobs.
set -euo pipefail
export LC_ALL=C.UTF-8

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
PB=$(realpath "${1:-$root/build/bin/plenwick-batch}")
RUNS=${2:-5}
ROWS=${ROWS:-1000000}
FILES=${FILES:-100000}
# The interpreter itself, not a version-manager shim that adds its own start-up.
PY=$(python3 -c 'import sys; print(sys.executable)')
for tool in hyperfine python3 awk cmp diff; do
  command -v "$tool" >/dev/null || { echo "table_runs.sh: missing tool: $tool" >&2; exit 2; }
done
tmp=$(mktemp -d "${TMPDIR:-/tmp}/plenwick-tables.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"

cat >gen.py <<'PY'
import sys
rows = int(sys.argv[1])
cities = ["北京", "上海", "Xi'an", "Guangzhou, GD", "深圳"]
out = sys.stdout
out.write("id,name,city,amount,note\r\n")
buf = []
for i in range(1, rows + 1):
    city = cities[i % 5]
    city = '"' + city + '"' if "," in city else city
    note = '"said ""hi"""' if i % 7 == 0 else "none"
    buf.append(f"{i},张三{i % 1000},{city},\"{i % 100000},{i % 100:02d}\",{note}\r\n")
    if len(buf) == 10000:
        out.write("".join(buf))
        buf.clear()
out.write("".join(buf))
PY
cat >merge.py <<'PY'
import csv, sys
template = open(sys.argv[2], encoding="utf-8").read()
out = sys.stdout
with open(sys.argv[1], encoding="utf-8-sig", newline="") as f:
    rows = csv.reader(f)
    names = ["{" + n + "}" for n in next(rows)]
    items = []
    for row in rows:
        text = template
        for name, value in zip(names, row):
            text = text.replace(name, value)
        items.append(text)
        if len(items) == 4096:
            out.write("\n".join(items) + "\n")
            items.clear()
    out.write("\n".join(items))
PY
python3 gen.py "$ROWS" >rows.csv
printf 'Dear {name} (no. {id}),\nyour balance in {city} is {amount}.\nNote: {note}' >letter.txt

# The same bytes from both, before anything is timed.
"$PB" --table rows.csv --template-file letter.txt --no-progress >pb.out
python3 merge.py rows.csv letter.txt >py.out
cmp pb.out py.out
rm -f py.out

echo "== T1: $ROWS rows, 5 columns, through a 3-line template to stdout ($(du -h rows.csv | cut -f1) CSV)"
hyperfine -N --warmup 1 --runs "$RUNS" --export-json t1.json \
  -n plenwick-batch "$PB --table rows.csv --template-file letter.txt --no-progress" \
  -n python-csv "$PY merge.py rows.csv letter.txt" \
  -n cat "cat rows.csv"

echo "== T2: the same to --output /dev/null (a device: no sync to time), progress on and off"
hyperfine -N --warmup 1 --runs "$RUNS" --export-json t2.json \
  -n progress "$PB --table rows.csv --template-file letter.txt --output /dev/null --progress" \
  -n no-progress "$PB --table rows.csv --template-file letter.txt --output /dev/null --no-progress"

echo "== T3: $FILES files of about 1 KB"
python3 -c "import sys; sys.stdout.write('Item {n}\n' + ('lorem ipsum dolor sit amet, ' * 36) + '\nend {n}\n')" >kb.txt
seq 1 "$FILES" >numbers.txt
cat >loop.sh <<'SH'
t=$(cat kb.txt; echo x); t=${t%x}
while read -r i; do printf '%s' "${t//\{n\}/$i}" >"files/$i.txt"; done <numbers.txt
SH
cat >sed-loop.sh <<'SH'
while read -r i; do sed "s/{n}/$i/g" kb.txt >"files/$i.txt"; done <numbers.txt
SH
awk_prog='BEGIN { RS = "\001" } NR == 1 { t = $0; next } { n = split($0, ns, "\n"); for (i = 1; i <= n; i++) { if (ns[i] == "") continue; s = t; gsub(/\{n\}/, ns[i], s); f = "files/" ns[i] ".txt"; printf "%s", s > f; close(f) } }'
pb_files="$PB --range {n}=1..$FILES --template-file kb.txt --output-each files/{n}.txt --no-progress"
awk_files="awk '$awk_prog' kb.txt numbers.txt"
rm -rf files && $pb_files && mv files pb-files
mkdir files && eval "$awk_files" && mv files awk-files
mkdir files && bash loop.sh && mv files loop-files
for other in awk-files loop-files; do diff -r pb-files "$other" >/dev/null; done
# The sed loop forks a process per file: checked on the first thousand.
checked=$((FILES < 1000 ? FILES : 1000))
head -"$checked" numbers.txt >numbers-1000.txt
mkdir files && sed 's/numbers.txt/numbers-1000.txt/' sed-loop.sh | bash && mv files sed-files
[[ $(ls sed-files | wc -l) == "$checked" ]]
while read -r i; do cmp -s "pb-files/$i.txt" "sed-files/$i.txt"; done <numbers-1000.txt
rm -rf pb-files awk-files loop-files sed-files
hyperfine --warmup 1 --runs "$RUNS" --export-json t3.json --prepare 'rm -rf files; mkdir files' \
  -n plenwick-batch "$pb_files" \
  -n awk "$awk_files" \
  -n bash-loop "bash loop.sh"
# A process per file takes minutes for 100,000 files: timed once on SED_FILES
# files and scaled to FILES (reported as such).
SED_FILES=${SED_FILES:-2000}
head -"$SED_FILES" numbers.txt >numbers-sed.txt
sed 's/numbers.txt/numbers-sed.txt/' sed-loop.sh >sed-part.sh
hyperfine --runs 1 --export-json t3-sed.json --prepare 'rm -rf files; mkdir files' -n sed-loop "bash sed-part.sh"

echo "== M: peak memory (maximum resident set), rows from a pipe"
if [[ -x /usr/bin/time ]]; then
  for rows in "$ROWS" $((ROWS * 10)); do
    kb=$( { python3 gen.py "$rows" | /usr/bin/time -f %M "$PB" --table - --template-file letter.txt \
      --no-progress >/dev/null; } 2>&1 | tail -1)
    echo "$rows rows: $kb KiB"
  done
fi

FILES=$FILES SED_FILES=$SED_FILES python3 - <<'PY'
import json, os
files, sed_files = int(os.environ["FILES"]), int(os.environ["SED_FILES"])
def medians(name):
    return {r["command"]: r["median"] for r in json.load(open(name))["results"]}
t1, t2, t3 = medians("t1.json"), medians("t2.json"), medians("t3.json")
t3.update({k: v * files / sed_files for k, v in medians("t3-sed.json").items()})
pb = t1["plenwick-batch"]
print(f"T1: plenwick-batch {pb:.3f} s, python-csv {t1['python-csv']:.3f} s ({t1['python-csv'] / pb:.1f}x), "
      f"cat {t1['cat']:.3f} s (plenwick-batch takes {pb / t1['cat']:.1f}x cat)")
print(f"T2: progress {t2['progress']:.3f} s, no progress {t2['no-progress']:.3f} s "
      f"({(t2['progress'] / t2['no-progress'] - 1) * 100:+.1f}%)")
pb = t3["plenwick-batch"]
print(f"T3: plenwick-batch {pb:.3f} s, awk {t3['awk']:.3f} s (plenwick-batch takes {pb / t3['awk']:.2f}x awk), "
      f"bash loop {t3['bash-loop']:.3f} s ({t3['bash-loop'] / pb:.1f}x), "
      f"sed loop {t3['sed-loop']:.1f} s, scaled from {sed_files} files ({t3['sed-loop'] / pb:.0f}x)")
PY
