#!/usr/bin/env bash
# shellcheck disable=SC2317  # the competitor functions are called through COMPS
# Times plenwick-batch against stock tools (seq, sed, mawk, gawk, python3) that
# produce the same bytes.
#
# Usage: bench/compare.sh [PATH-TO-PLENWICK-BATCH] [ROUNDS]
#   PATH defaults to build/bin/plenwick-batch under the repository root;
#   ROUNDS (argument or ROUNDS environment variable) defaults to 5.
#   N1, N3 ... N9 in the environment shrink the jobs for a quick check (N1 also
#   sizes the numeral jobs J10-J13); JOBS picks some of them (JOBS='J6 J8').
#   PB_BEFORE=PATH adds an earlier build as one more contender in every job
#   ("pb before"), timed in the same alternating rounds, so a change is judged
#   side by side; it is never counted as the fastest competitor.
#   RESULTS=FILE also writes every job's medians to FILE, tab-separated under
#   a header line: job, tool, median seconds (to the microsecond), title; per
#   job plenwick-batch's median over all its runs first, then each
#   competitor's (bench/chart.sh draws them).
#
# Every job first writes plenwick-batch's output and each competitor's output to
# temporary files and compares them with cmp; any difference fails the script.
# Then each competitor is timed against plenwick-batch in alternating runs
# (plenwick-batch, competitor, plenwick-batch, competitor, ...) with output to
# /dev/null, and the medians and their ratio (competitor / plenwick-batch) are
# reported, together with plenwick-batch's peak memory (needs /usr/bin/time).
set -uo pipefail
export LC_ALL=C  # byte semantics for every tool, and a '.' in EPOCHREALTIME

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
PB=${1:-$root/build/bin/plenwick-batch}
ROUNDS=${2:-${ROUNDS:-5}}

die() { echo "compare.sh: $*" >&2; exit 2; }

[[ $ROUNDS =~ ^[1-9][0-9]*$ ]] || die "rounds must be a positive whole number, not '$ROUNDS'"
[[ -x $PB ]] || die "no executable plenwick-batch at '$PB' (build it, or pass its path)"
for tool in seq sed mawk gawk python3 cmp paste head; do
  command -v "$tool" >/dev/null || die "missing tool: $tool"
done
# The interpreter itself, not a version-manager shim that would add its own
# start-up time to every python run.
PY=$(python3 -c 'import sys; print(sys.executable)') || die "python3 does not run"
TIME_BIN=/usr/bin/time
[[ -x $TIME_BIN ]] || TIME_BIN=""

tmp=$(mktemp -d "${TMPDIR:-/tmp}/plenwick-compare.XXXXXX") || die "cannot create a temporary directory"
trap 'rm -rf "$tmp"' EXIT

# ---------------------------------------------------------------------------
# Python competitors. Output is written in joined chunks; "plain" formats
# every value, "blocks" builds values from a cached 3-digit tail under a shared
# head, the fastest way pure Python has to make long runs of numbers.
cat >"$tmp/comp.py" <<'PY'
import sys

out = sys.stdout.write
CHUNK = 1024  # items per write: big lists fall out of the cache and run slower


def write_items(chunks):
    """Writes lists of items joined by LF, without a break after the last."""
    first = True
    for items in chunks:
        if not items:
            continue
        if not first:
            out('\n')
        out('\n'.join(items))
        first = False


def plain(first, last, make):
    step = 1 if first <= last else -1
    r = range(first, last + step, step)
    for k in range(0, len(r), CHUNK):
        yield make(r[k:k + CHUNK])


def blocks(first, last, width, head=''):
    """Yields runs of head + value for first..last in order; a run shares one
    prefix of the value and draws the last three digits from a table (values
    below 1000 are formatted whole)."""
    tails = [f'{i:03d}' for i in range(1000)]
    step = 1 if first <= last else -1
    i = first
    while (i <= last) if step > 0 else (i >= last):
        p, s = divmod(i, 1000)
        if step > 0:
            e = 999 if p < last // 1000 else last % 1000
            run_tails = tails[s:e + 1]
        else:
            e = 0 if p > last // 1000 else last % 1000
            run_tails = tails[e:s + 1][::-1]
        if p == 0:
            vals = [int(t) for t in run_tails]
            yield [f'{head}{v:0{width}d}' if width else f'{head}{v}' for v in vals]
        else:
            pre = head + str(p).zfill(width - 3)
            yield [pre + t for t in run_tails]
        i += step * len(run_tails)


def letter_runs(first, last, head):
    """Yields lists of head + code for the codes of first..last (first == 1).
    Bijective base 26: the codes of 26p+1 .. 26p+26 are code(p) + A..Z, so
    every code is a shorter code plus one letter."""
    assert first == 1
    letters = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ'
    codes = ['']  # codes[p] = code(p), grown only as far as prefixes go
    need = (last - 1) // 26
    done = p = 0
    while done < last:
        heads = codes[p:p + 40]
        if len(codes) <= need:
            codes.extend([h + c for h in heads for c in letters][:need + 1 - len(codes)])
        items = [x + c for x in [head + h for h in heads] for c in letters][:last - done]
        p += len(heads)
        done += len(items)
        yield items


def main():
    job, mode, first, last = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    if job == 'j1' and mode == 'plain':
        write_items(plain(first, last, lambda r: [f'No.{i}' for i in r]))
    elif job == 'j1' and mode == 'blocks':
        write_items(blocks(first, last, 0, 'No.'))
    elif job == 'j2' and mode == 'plain':
        write_items(plain(first, last, lambda r: [f'No.{i:08d}' for i in r]))
    elif job == 'j2' and mode == 'blocks':
        write_items(blocks(first, last, 8, 'No.'))
    elif job == 'j3' and mode == 'plain':
        a, b, c, d = sys.argv[5].split(sys.argv[6])  # template, variable
        write_items(plain(first, last, lambda r: [f'{a}{v}{b}{v}{c}{v}{d}' for v in map(str, r)]))
    elif job == 'j5' and mode == 'plain':
        write_items(plain(first, last, lambda r: list(map(str, r))))
    elif job == 'j5' and mode == 'blocks':
        write_items(blocks(first, last, 0))
    elif job == 'j6':
        write_items(plain(first, last, lambda r: list(map(str, r))))
    elif job == 'j7':
        step = int(sys.argv[5])
        r = range(first, last + 1, step)
        write_items(list(map(str, r[k:k + CHUNK])) for k in range(0, len(r), CHUNK))
    elif job == 'j8':
        from itertools import product
        cols = [f'{c:02d}' for c in range(1, 13)]
        items = (f'Plate {p} well {r}{c}' for p, r, c in product(range(first, last + 1), 'ABCDEFGH', cols))
        write_items(iter(lambda: [x for _, x in zip(range(CHUNK), items)], []))
    elif job == 'j9':
        with open(sys.argv[5], encoding='utf-8') as f:
            names = f.read().split('\n')[:last]
        items = [f'{n} {x}' for n, x in zip(range(first, last + 1), names)]
        write_items(items[k:k + CHUNK] for k in range(0, len(items), CHUNK))
    elif job == 'j4':
        write_items(letter_runs(first, last, 'Cell '))
    else:
        sys.exit(f'unknown job {job} {mode}')


main()
PY

# ---------------------------------------------------------------------------
# Jobs. Each sets: TITLE, PB_ARGS (plenwick-batch options) and COMPS (pairs of
# label and shell function). Competitors end on the last item without a line
# break, like plenwick-batch: they write the items up to the last one with
# their own line ends, then the last item on its own.

N1=${N1:-10000000}
N3=${N3:-1000000}
N4=${N4:-5000000}
N5=${N5:-10000000}

# J1: "No.{n}" over 1..N1
j1_seq_sed() { seq 1 $((N1 - 1)) | sed 's/^/No./'; printf 'No.%d' "$N1"; }
j1_seq_f()   { seq -f 'No.%.0f' 1 $((N1 - 1)); printf 'No.%d' "$N1"; }
j1_awk_prog='BEGIN { for (i = 1; i < n; i++) print "No." i; printf "No.%d", n }'
j1_mawk()    { mawk -v n="$N1" "$j1_awk_prog"; }
j1_gawk()    { gawk -v n="$N1" "$j1_awk_prog"; }
j1_py()      { "$PY" "$tmp/comp.py" j1 plain 1 "$N1"; }
j1_py_blk()  { "$PY" "$tmp/comp.py" j1 blocks 1 "$N1"; }

# J2: "No.{n}" over 1..N1, zero-padded to 8 digits
# seq -w pads to the widest bound as written, hence the 8-digit start.
j2_seq_w()   { seq -w 00000001 $((N1 - 1)) | sed 's/^/No./'; printf 'No.%08d' "$N1"; }
j2_seq_f()   { seq -f 'No.%08.0f' 1 $((N1 - 1)); printf 'No.%08d' "$N1"; }
j2_awk_prog='BEGIN { for (i = 1; i < n; i++) printf "No.%08d\n", i; printf "No.%08d", n }'
j2_mawk()    { mawk -v n="$N1" "$j2_awk_prog"; }
j2_gawk()    { gawk -v n="$N1" "$j2_awk_prog"; }
# The same from a 3-digit tail table under a per-thousand head: print, no printf per line.
j2_awk_blk_prog='BEGIN {
  for (t = 0; t < 1000; t++) tail[t] = sprintf("%03d", t)
  for (p = 0; p * 1000 < n; p++) {
    pre = sprintf("No.%05d", p)
    e = (p * 1000 + 999 < n) ? 999 : n - p * 1000 - 1
    for (t = p ? 0 : 1; t <= e; t++) print pre tail[t]
  }
  printf "No.%08d", n
}'
j2_mawk_blk() { mawk -v n="$N1" "$j2_awk_blk_prog"; }
j2_gawk_blk() { gawk -v n="$N1" "$j2_awk_blk_prog"; }
j2_py()      { "$PY" "$tmp/comp.py" j2 plain 1 "$N1"; }
j2_py_blk()  { "$PY" "$tmp/comp.py" j2 blocks 1 "$N1"; }

# J3: a three-line template with the variable three times, over 1..N3
j3_line1='Order {id}: ship to warehouse 7, priority normal,'
j3_line2='label PKG-{id}-A, handle with care,'
j3_line3='invoice INV-{id}; status pending.'
j3_template="$j3_line1"$'\n'"$j3_line2"$'\n'"$j3_line3"
j3_sedrepl=${j3_template//'{id}'/'&'}
j3_sedrepl=${j3_sedrepl//$'\n'/'\n'}
j3_awk_prog='BEGIN {
  for (i = 1; i < n; i++) print a i b i c i d
  printf "%s", a n b n c n d
}'
j3_awk_vars() {
  local a=${j3_template%%'{id}'*} rest=${j3_template#*'{id}'}
  local b=${rest%%'{id}'*}
  rest=${rest#*'{id}'}
  local c=${rest%%'{id}'*} d=${rest#*'{id}'}
  # One argument per line for mapfile, so line breaks go in as \n, which -v
  # turns back into line breaks (the pieces hold no other backslash).
  printf '%s\n' "-v" "a=${a//$'\n'/\\n}" "-v" "b=${b//$'\n'/\\n}" "-v" "c=${c//$'\n'/\\n}" "-v" "d=${d//$'\n'/\\n}"
}
mapfile -t j3_awk_args < <(j3_awk_vars)
j3_seq_sed() { seq 1 $((N3 - 1)) | sed "s/.*/$j3_sedrepl/"; printf '%s' "${j3_template//'{id}'/$N3}"; }
j3_mawk()    { mawk -v n="$N3" "${j3_awk_args[@]}" "$j3_awk_prog"; }
j3_gawk()    { gawk -v n="$N3" "${j3_awk_args[@]}" "$j3_awk_prog"; }
j3_py()      { "$PY" "$tmp/comp.py" j3 plain 1 "$N3" "$j3_template" '{id}'; }

# J4: "Cell {c}" over letter codes A .. code(N4)
j4_end=$("$PY" - "$N4" <<'PY'
import sys
n = int(sys.argv[1])
code = ''
v = n
while v > 0:
    v -= 1
    code = chr(ord('A') + v % 26) + code
    v //= 26
back = 0
for ch in code:
    back = back * 26 + ord(ch) - ord('A') + 1
assert back == n, (code, back)
print(code)
PY
) || die "cannot compute the letter code of $N4"
j4_awk_prog='BEGIN {
  split("A B C D E F G H I J K L M N O P Q R S T U V W X Y Z", L, " ")
  need = int((n - 1) / 26)  # largest prefix index still to come
  code[0] = ""
  k = 0
  for (p = 0; k < n; p++) {
    pre = "Cell " code[p]
    for (j = 1; j <= 26 && k < n; j++) {
      k++
      if (k <= need) code[k] = code[p] L[j]
      if (k < n) print pre L[j]; else printf "%s", pre L[j]
    }
    delete code[p]
  }
}'
j4_mawk()    { mawk -v n="$N4" "$j4_awk_prog"; }
j4_gawk()    { gawk -v n="$N4" "$j4_awk_prog"; }
j4_py()      { "$PY" "$tmp/comp.py" j4 plain 1 "$N4"; }

# J5: N5 down to 1
j5_seq()     { seq "$N5" -1 2; printf '1'; }
j5_awk_prog='BEGIN { for (i = n; i > 1; i--) print i; printf "1" }'
j5_mawk()    { mawk -v n="$N5" "$j5_awk_prog"; }
j5_gawk()    { gawk -v n="$N5" "$j5_awk_prog"; }
j5_py()      { "$PY" "$tmp/comp.py" j5 plain "$N5" 1; }
j5_py_blk()  { "$PY" "$tmp/comp.py" j5 blocks "$N5" 1; }

N6=${N6:-5000000}
N7=${N7:-70000000}
N8=${N8:-10000}
N9=${N9:-100000}

# J6: "{n}" over -N6..N6
j6_seq()     { seq -- "-$N6" $((N6 - 1)); printf '%d' "$N6"; }
j6_awk_prog='BEGIN { for (i = -n; i < n; i++) print i; printf "%d", n }'
j6_mawk()    { mawk -v n="$N6" "$j6_awk_prog"; }
j6_gawk()    { gawk -v n="$N6" "$j6_awk_prog"; }
j6_py()      { "$PY" "$tmp/comp.py" j6 plain "-$N6" "$N6"; }

# J7: "{n}" over 1..N7, every 7th value
j7_last=$((1 + (N7 - 1) / 7 * 7))
j7_seq()     { seq 1 7 $((j7_last - 7)); printf '%d' "$j7_last"; }
j7_awk_prog='BEGIN { for (i = 1; i < last; i += 7) print i; printf "%d", last }'
j7_mawk()    { mawk -v last="$j7_last" "$j7_awk_prog"; }
j7_gawk()    { gawk -v last="$j7_last" "$j7_awk_prog"; }
j7_py()      { "$PY" "$tmp/comp.py" j7 plain 1 "$N7" 7; }

# J8: "Plate {p} well {r}{c}": plates 1..N8, rows A..H, columns 01..12
# In a subshell: the expansion grows the shell by about 300 MB, and every
# later fork of a shell that size (each timed run starts with one) took some
# 15 ms longer on the build machine.
j8_bash() (
  local items
  eval "items=(\"Plate \"{1..$N8}\" well \"{A..H}{01..12})"
  printf '%s\n' "${items[@]:0:${#items[@]}-1}"
  printf '%s' "${items[-1]}"
)
j8_awk_prog='BEGIN {
  split("A B C D E F G H", R, " ")
  for (p = 1; p <= n; p++) for (r = 1; r <= 8; r++) for (c = 1; c <= 12; c++) {
    if (p > 1 || r > 1 || c > 1) printf "\n"
    printf "Plate %d well %s%02d", p, R[r], c
  }
}'
j8_mawk()    { mawk -v n="$N8" "$j8_awk_prog"; }
j8_gawk()    { gawk -v n="$N8" "$j8_awk_prog"; }
j8_py()      { "$PY" "$tmp/comp.py" j8 product 1 "$N8"; }

# J9: an N9-line list zipped with 1..N9
j9_list=$tmp/list
gawk -v n="$N9" 'BEGIN { split("amber birch cedar dune élan fjord grove", w, " ")
  for (i = 1; i <= n; i++) printf "%s-%d\n", w[i % 7 + 1], (i * 7919) % 100003 }' >"$j9_list"
j9_paste()   { seq 1 "$N9" | paste -d' ' - "$j9_list" | head -c -1; }
j9_awk_prog='NR > 1 { print prev } { prev = NR " " $0 } END { printf "%s", prev }'
j9_mawk()    { mawk "$j9_awk_prog" "$j9_list"; }
j9_gawk()    { gawk "$j9_awk_prog" "$j9_list"; }
j9_py()      { "$PY" "$tmp/comp.py" j9 zip 1 "$N9" "$j9_list"; }

# ---------------------------------------------------------------------------
# Numerals. J10-J12: "No.{n}" over 1..N1 in hexadecimal, octal and binary
# (to hold against J1); J13: Chinese numerals over 1..N1 against a table-driven
# converter in Python that writes a run of 10,000 values from one table slice.
numeral_py=$tmp/numerals.py
cat >"$numeral_py" <<'PY'
import sys

DIGITS = '零一二三四五六七八九'
UNITS = ('', '十', '百', '千')
CHUNK = 4096


def group(g, lead):
    """A group of four digits, 1..9999: written first (lead), or after a
    written group (with its 零 when the thousands digit is 0, and 一十)."""
    out = '零' if not lead and g < 1000 else ''
    started = zeros = False
    for place in (3, 2, 1, 0):
        d = g // 10 ** place % 10
        if d == 0:
            zeros = started
            continue
        if zeros:
            out += '零'
        zeros = False
        if not (place == 1 and d == 1 and lead and not started):
            out += DIGITS[d]
        out += UNITS[place]
        started = True
    return out


def chinese(first, last, prefix):
    """Runs of values sharing the part above the last four digits (first >= 1,
    last < 10^8): each run is one slice of a table of prefixed group texts."""
    lead = [prefix + group(g, True) if g else '' for g in range(10000)]
    follow = [group(g, False) for g in range(10000)]
    v = first
    while v <= last:
        high, low = divmod(v, 10000)
        end = min(last, high * 10000 + 9999) % 10000
        if high == 0:
            yield lead[low:end + 1]
        else:
            head = lead[high] + '万'
            yield [head + f for f in follow[low:end + 1]] if low else [head] + [head + f for f in follow[1:end + 1]]
        v += end + 1 - low


def positional(first, last, prefix, fmt):
    r = range(first, last + 1)
    for k in range(0, len(r), CHUNK):
        yield [f'{prefix}{i:{fmt}}' for i in r[k:k + CHUNK]]


def main():
    kind, first, last = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    chunks = chinese(first, last, 'No.') if kind == 'chinese' else positional(first, last, 'No.', kind)
    out = sys.stdout.write
    started = False
    for items in chunks:
        if started:
            out('\n')
        out('\n'.join(items))
        started = True


main()
PY
numeral_awk_prog='BEGIN { for (i = 1; i < n; i++) printf fmt "\n", i; printf fmt, n }'
j10_mawk()   { mawk -v n="$N1" -v fmt='No.%x' "$numeral_awk_prog"; }
j10_py()     { "$PY" "$numeral_py" x 1 "$N1"; }
j11_mawk()   { mawk -v n="$N1" -v fmt='No.%o' "$numeral_awk_prog"; }
j11_py()     { "$PY" "$numeral_py" o 1 "$N1"; }
j12_py()     { "$PY" "$numeral_py" b 1 "$N1"; }
j13_py()     { "$PY" "$numeral_py" chinese 1 "$N1"; }

setup_job() {
  case $1 in
    J1)
      TITLE="\"No.{n}\" over 1..$N1"
      PB_ARGS=(--template 'No.{n}' --variable '{n}' --start 1 --end "$N1")
      COMPS=("seq | sed" j1_seq_sed "seq -f" j1_seq_f mawk j1_mawk gawk j1_gawk
             "python3" j1_py "python3 blocks" j1_py_blk) ;;
    J2)
      TITLE="\"No.{n}\" over 1..$N1, width 8"
      PB_ARGS=(--template 'No.{n}' --variable '{n}' --start 1 --end "$N1" --width 8)
      COMPS=("seq -w | sed" j2_seq_w "seq -f" j2_seq_f mawk j2_mawk gawk j2_gawk
             "mawk blocks" j2_mawk_blk "gawk blocks" j2_gawk_blk
             "python3" j2_py "python3 blocks" j2_py_blk) ;;
    J3)
      TITLE="3-line ${#j3_template}-character template, variable 3 times, over 1..$N3"
      PB_ARGS=(--template "$j3_template" --variable '{id}' --start 1 --end "$N3")
      COMPS=("seq | sed" j3_seq_sed mawk j3_mawk gawk j3_gawk
             "python3" j3_py) ;;
    J4)
      TITLE="\"Cell {c}\" over A..$j4_end ($N4 codes)"
      PB_ARGS=(--template 'Cell {c}' --variable '{c}' --letters --start A --end "$j4_end")
      COMPS=(mawk j4_mawk gawk j4_gawk "python3" j4_py) ;;
    J5)
      TITLE="\"{n}\" over $N5 down to 1"
      PB_ARGS=(--template '{n}' --variable '{n}' --start "$N5" --end 1)
      COMPS=("seq" j5_seq mawk j5_mawk gawk j5_gawk "python3" j5_py "python3 blocks" j5_py_blk) ;;
    J6)
      TITLE="\"{n}\" over -$N6..$N6"
      PB_ARGS=(--template '{n}' --variable '{n}' --start "-$N6" --end "$N6")
      COMPS=("seq" j6_seq mawk j6_mawk gawk j6_gawk "python3" j6_py) ;;
    J7)
      TITLE="\"{n}\" over 1..$N7, step 7"
      PB_ARGS=(--template '{n}' --variable '{n}' --start 1 --end "$N7" --step 7)
      COMPS=("seq" j7_seq mawk j7_mawk gawk j7_gawk "python3" j7_py) ;;
    J8)
      TITLE="\"Plate {p} well {r}{c}\", {p}=1..$N8, {r}=A..H, {c}=01..12"
      PB_ARGS=(--template 'Plate {p} well {r}{c}' --range "{p}=1..$N8" --range '{r}=A..H' --range '{c}=01..12')
      COMPS=("bash braces" j8_bash mawk j8_mawk gawk j8_gawk "python3 product" j8_py) ;;
    J9)
      TITLE="a $N9-line list zipped with {n}=1..$N9"
      PB_ARGS=(--template '{n} {x}' --list "{x}=$j9_list" --range "{n}=1..$N9" --zip)
      COMPS=("seq | paste" j9_paste mawk j9_mawk gawk j9_gawk "python3" j9_py) ;;
    J10)
      TITLE="\"No.{n}\" over 1..$N1 in hexadecimal"
      PB_ARGS=(--template 'No.{n}' --variable '{n}' --start 1 --end "$N1" --format hex)
      COMPS=(mawk j10_mawk "python3" j10_py) ;;
    J11)
      TITLE="\"No.{n}\" over 1..$N1 in octal"
      PB_ARGS=(--template 'No.{n}' --variable '{n}' --start 1 --end "$N1" --format oct)
      COMPS=(mawk j11_mawk "python3" j11_py) ;;
    J12)
      TITLE="\"No.{n}\" over 1..$N1 in binary"
      PB_ARGS=(--template 'No.{n}' --variable '{n}' --start 1 --end "$N1" --format bin)
      COMPS=("python3" j12_py) ;;
    J13)
      TITLE="\"No.{n}\" over 1..$N1 in Chinese numerals"
      PB_ARGS=(--template 'No.{n}' --variable '{n}' --start 1 --end "$N1" --format chinese)
      COMPS=("python3 table" j13_py) ;;
  esac
}

run_pb() { "$PB" "${PB_ARGS[@]}"; }
run_pb_before() { "$PB_BEFORE" "${PB_ARGS[@]}"; }
[[ -z ${PB_BEFORE:-} || -x $PB_BEFORE ]] || die "no executable plenwick-batch at PB_BEFORE='$PB_BEFORE'"

# Runs a shell function with output to /dev/null; REPLY = wall time in microseconds.
time_us() {
  local start=$EPOCHREALTIME end
  "$1" >/dev/null
  end=$EPOCHREALTIME
  REPLY=$((${end/./} - ${start/./}))
}

# Median of the arguments after DIGITS (microseconds), printed in seconds with
# DIGITS decimals; median_s: with 3, as the tables show it.
median_in_s() {
  local digits=$1
  shift
  printf '%s\n' "$@" | sort -n | gawk -v digits="$digits" '{ v[NR] = $1 }
    END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.*f", digits, m / 1e6 }'
}
median_s() { median_in_s 3 "$@"; }

ratio() { gawk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

failed=0
summary=()
if [[ -n ${RESULTS:-} ]]; then
  printf 'job\ttool\tmedian_s\ttitle\n' >"$RESULTS" || die "cannot write '$RESULTS'"
fi
# result_row JOB TOOL SECONDS: one line of RESULTS, when it is set.
result_row() {
  [[ -z ${RESULTS:-} ]] || printf '%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$TITLE" >>"$RESULTS"
}

for job in ${JOBS:-J1 J2 J3 J4 J5 J6 J7 J8 J9 J10 J11 J12 J13}; do
  setup_job "$job"
  [[ -n ${PB_BEFORE:-} ]] && COMPS+=("pb before" run_pb_before)
  echo "== $job: $TITLE"

  # 1. Same bytes?
  ref=$tmp/ref
  if [[ -n $TIME_BIN ]]; then
    "$TIME_BIN" -f %M -o "$tmp/mem" "$PB" "${PB_ARGS[@]}" >"$ref"
  else
    run_pb >"$ref"
  fi
  rc=$?
  if ((rc != 0)); then
    echo "   FAIL: plenwick-batch exited with $rc"
    failed=1
    continue
  fi
  mem_kb=$([[ -n $TIME_BIN ]] && tail -n 1 "$tmp/mem" || echo "?")
  printf '   plenwick-batch: %s bytes, peak memory %s KB\n' "$(stat -c %s "$ref")" "$mem_kb"

  ok_labels=()
  ok_fns=()
  for ((c = 0; c < ${#COMPS[@]}; c += 2)); do
    label=${COMPS[c]} fn=${COMPS[c + 1]}
    "$fn" >"$tmp/out"
    rc=$?
    if ((rc != 0)); then
      echo "   FAIL: $label exited with $rc"
      failed=1
    elif ! cmp -s "$ref" "$tmp/out"; then
      echo "   FAIL: $label differs from plenwick-batch: $(cmp "$ref" "$tmp/out" 2>&1 | head -n 1)"
      failed=1
    else
      ok_labels+=("$label")
      ok_fns+=("$fn")
    fi
    rm -f "$tmp/out"
  done
  rm -f "$ref"
  ((${#ok_fns[@]} == 0)) && continue

  # 2. Alternating timed runs.
  declare -A pb_times=() comp_times=()
  for ((r = 0; r < ROUNDS; r++)); do
    for ((c = 0; c < ${#ok_fns[@]}; c++)); do
      time_us run_pb
      pb_times[$c]+=" $REPLY"
      time_us "${ok_fns[c]}"
      comp_times[$c]+=" $REPLY"
    done
  done

  all_pb=()
  comp_rows=()
  best_label="" best_med="" best_ratio=""
  printf '   %-16s %10s %12s %8s\n' tool median_s "pb_median_s" ratio
  for ((c = 0; c < ${#ok_fns[@]}; c++)); do
    # shellcheck disable=SC2086  # word lists of numbers
    pb_med=$(median_s ${pb_times[$c]})
    # shellcheck disable=SC2086
    comp_med=$(median_s ${comp_times[$c]})
    # shellcheck disable=SC2206
    all_pb+=(${pb_times[$c]})
    rt=$(ratio "$comp_med" "$pb_med")
    printf '   %-16s %10s %12s %8s\n' "${ok_labels[c]}" "$comp_med" "$pb_med" "$rt"
    summary+=("$(printf '%-4s %-16s %10s %12s %8s' "$job" "${ok_labels[c]}" "$comp_med" "$pb_med" "$rt")")
    # shellcheck disable=SC2086
    comp_rows+=("${ok_labels[c]}" "$(median_in_s 6 ${comp_times[$c]})")
    [[ ${ok_labels[c]} == "pb before" ]] && continue
    if [[ -z $best_med ]] || gawk -v a="$comp_med" -v b="$best_med" 'BEGIN { exit !(a < b) }'; then
      best_label=${ok_labels[c]} best_med=$comp_med best_ratio=$rt
    fi
  done
  pb_all_med=$(median_s "${all_pb[@]}")
  result_row "$job" plenwick-batch "$(median_in_s 6 "${all_pb[@]}")"
  for ((c = 0; c < ${#comp_rows[@]}; c += 2)); do
    result_row "$job" "${comp_rows[c]}" "${comp_rows[c + 1]}"
  done
  printf '   plenwick-batch median over all %d runs: %s s; fastest competitor: %s, %s s, ratio %s\n' \
    "${#all_pb[@]}" "$pb_all_med" "$best_label" "$best_med" "$best_ratio"
  summary+=("$(printf '%-4s %-16s %10s %12s %8s   <- fastest competitor; plenwick-batch peak memory %s KB' \
    "$job" "[$best_label]" "$best_med" "$pb_all_med" "$best_ratio" "$mem_kb")")
  unset pb_times comp_times
done

echo
echo "== Summary ($ROUNDS alternating rounds per competitor; ratio = competitor / plenwick-batch median wall time)"
printf '%-4s %-16s %10s %12s %8s\n' job tool median_s pb_median_s ratio
printf '%s\n' "${summary[@]}"

if ((failed)); then
  echo "Some outputs differed or a run failed (see FAIL above)." >&2
  exit 1
fi
echo "All outputs matched."
exit 0
