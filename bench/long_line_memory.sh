#!/usr/bin/env bash
# Peak memory of plenwick-batch for a list whose one line is huge, against the
# list file's size: the list given first (read as the run goes), nested in a
# range (read whole) and on standard input, and for comparison a list of as
# many bytes in short lines. Measured by /usr/bin/time -v (maximum resident
# set size) over whole runs writing to /dev/null. A pipe is read as the run
# goes whatever its lines.
# Usage: bench/long_line_memory.sh [PLENWICK-BATCH] [MEGABYTES]   (defaults: build/bin/plenwick-batch, 200)
set -euo pipefail
program=${1:-build/bin/plenwick-batch}
megabytes=${2:-200}
[[ -x $program ]] || { echo "long_line_memory.sh: no plenwick-batch at '$program'" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "long_line_memory.sh: needs /usr/bin/time (the time package)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bytes=$((megabytes * 1024 * 1024))
head -c "$bytes" /dev/zero | tr '\0' x >"$work/one-line"
head -c "$bytes" /dev/zero | tr '\0' x | fold -w 99 >"$work/short-lines"
size=$(stat -c %s "$work/one-line")

peak() {  # label, input file for stdin ("|FILE": FILE through a pipe), then the arguments
  local label=$1 input=$2 kb seconds
  shift 2
  if [[ $input == '|'* ]]; then
    cat "${input#|}" | /usr/bin/time -f '%M %e' -o "$work/time" "$program" "$@" >/dev/null
  else
    /usr/bin/time -f '%M %e' -o "$work/time" "$program" "$@" <"$input" >/dev/null
  fi
  read -r kb seconds <"$work/time"
  awk -v l="$label" -v kb="$kb" -v s="$seconds" -v size="$size" \
    'BEGIN { printf "%-40s %8.0f MB  %5.2f x the file  %6.2f s\n", l, kb / 1024, kb * 1024 / size, s }'
}

echo "list of $megabytes MB ($size bytes)"
peak "one line, list given first" /dev/null --list "x=$work/one-line" --template x
peak "one line, nested in a range" /dev/null --range n=1..1 --list "x=$work/one-line" --template nx
peak "one line, standard input from the file" "$work/one-line" --list x=- --template x
peak "one line, standard input from a pipe" "|$work/one-line" --list x=- --template x
peak "short lines, list given first" /dev/null --list "x=$work/short-lines" --template x
