#!/usr/bin/env bash
# Draws compare.sh's medians as a bar chart with a logarithmic time axis: per
# job, a cluster of bars, plenwick-batch's first, then every other tool's in
# the order compare.sh ran them; one colour per tool, named in the key.
#
# Usage: bench/chart.sh RESULTS.tsv [OUTPUT.svg]   (default: docs/images/speeds.svg)
#   RESULTS.tsv as compare.sh writes it with RESULTS=FILE: a header line, then
#   job, tool, median seconds, title, tab-separated.
# Needs gnuplot (gnuplot-nox).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

die() { echo "chart.sh: $*" >&2; exit 2; }

(($# >= 1 && $# <= 2)) || die "usage: bench/chart.sh RESULTS.tsv [OUTPUT.svg]"
results=$1
output=${2:-$root/docs/images/speeds.svg}
[[ -r $results ]] || die "cannot read '$results'"
command -v gnuplot >/dev/null || die "missing gnuplot (gnuplot-nox)"

# The gnuplot program: the bars as one data block per tool (x, seconds), and a
# plot clause per tool with its colour. A cluster is 0.8 wide, its bars as
# wide as the largest cluster's allow.
program=$(awk -F '\t' -v output="$output" '
  function quote(s) { gsub(/\047/, "\047\047", s); return "\047" s "\047" }
  # Shades by family, so that variants of one tool sit near each other.
  function colour(tool,   f) {
    f = "shell"
    if (tool == "plenwick-batch") f = "pb"
    else if (tool ~ /^pb before/) f = "before"
    else if (tool ~ /^(mawk|gawk|python3)/) f = substr(tool, 1, 4)
    return shades[f, used[f]++ % nshades[f]]
  }
  function family(name, list,   n, s, i) {
    n = split(list, s, " ")
    for (i = 1; i <= n; i++) shades[name, i - 1] = s[i]
    nshades[name] = n
  }
  BEGIN {
    family("pb", "#d95f02"); family("before", "#fdb863"); family("mawk", "#2166ac #67a9cf")
    family("gawk", "#542788 #998ec3"); family("pyth", "#1b7837 #5aae61 #a6dba0 #00441b")
    family("shell", "#404040 #7f7f7f #b0b0b0 #8c510a #d8b365 #01665e")
  }
  NR == 1 { next }
  NF < 3 || $3 !~ /^[0-9]*\.?[0-9]+$/ || $3 + 0 <= 0 {
    printf "line %d: not job, tool, seconds > 0, title\n", NR > "/dev/stderr"; bad = 1; exit 2
  }
  {
    if (!($1 in job_index)) { job_index[$1] = jobs; job_name[jobs++] = $1 }
    j = job_index[$1]
    if (!($2 in tool_index)) { tool_index[$2] = tools; tool_name[tools++] = $2 }
    rows++; row_job[rows] = j; row_tool[rows] = tool_index[$2]; row_s[rows] = $3
    row_rank[rows] = in_job[j]++
    if (in_job[j] > widest) widest = in_job[j]
    if (least == "" || $3 + 0 < least) least = $3 + 0
    if (most == "" || $3 + 0 > most) most = $3 + 0
  }
  END {
    if (bad) exit 2
    if (!rows) { print "no results" > "/dev/stderr"; exit 2 }
    w = 0.8 / widest
    for (t = 0; t < tools; t++) {
      printf "$tool%d << EOD\n", t
      for (r = 1; r <= rows; r++)
        if (row_tool[r] == t) printf "%.4f %s\n", row_job[r] + (row_rank[r] - (in_job[row_job[r]] - 1) / 2) * w, row_s[r]
      print "EOD"
    }
    print "set terminal svg size 1100,480 dynamic font \"sans,12\" background \"white\""
    printf "set output %s\n", quote(output)
    print "set title \"Median wall time of each job of bench/compare.sh: lower is faster\""
    print "set logscale y"
    # Whole decades around the bars, every bar above the floor.
    low = int(log(least) / log(10)); while (10 ^ low >= least) low--
    high = int(log(most) / log(10)); while (10 ^ high <= most) high++
    printf "set yrange [%g:%g]\n", 10 ^ low, 10 ^ high
    print "set format y \"%g\""
    print "set ylabel \"median wall time, seconds (log scale)\""
    print "set grid ytics mytics lc rgb \"#dddddd\""
    printf "set xrange [-0.6:%g]\n", jobs - 0.4
    printf "set xtics scale 0 ("
    for (j = 0; j < jobs; j++) printf "%s%s %d", j ? ", " : "", quote(job_name[j]), j
    print ")"
    print "set key outside right top vertical Left reverse noautotitle"
    print "set style fill solid 1.0 noborder"
    printf "set boxwidth %g absolute\n", w * 0.9
    printf "plot "
    for (t = 0; t < tools; t++)
      printf "%s$tool%d using 1:2 with boxes lc rgb \"%s\" title %s", t ? ", \\\n  " : "", t, colour(tool_name[t]),
             quote(tool_name[t])
    print ""
  }' "$results")

mkdir -p "$(dirname "$output")"
gnuplot <<<"$program"
