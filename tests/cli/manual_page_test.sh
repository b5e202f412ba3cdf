#!/usr/bin/env bash
# plenwick-batch's manual page as man shows it on an 80-column terminal: the
# Chinese characters intact (help2man writes what its locale cannot hold as
# "?"), every numeral of --help's list present, and every example line within
# the terminal's width.
# Usage: manual_page_test.sh MANUAL-PAGE
set -uo pipefail
export LC_ALL=C.UTF-8
page=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$1" 2>/dev/null)
failures=0
fail() { echo "$1"; failures=$((failures + 1)); }

[[ -n $page ]] || { echo "man -l $1 rendered nothing"; exit 1; }
for text in '第{n}章' '第一章' '零 一' '壹 贰' '一万零一十' 'chinese-financial' 'EXIT STATUS'; do
  grep -qF -- "$text" <<<"$page" || fail "the manual page lacks '$text'"
done
grep -qF '???' <<<"$page" && fail "the manual page has '???' where characters were lost"
# The examples, from their heading to the next one.
while IFS= read -r line; do
  ((${#line} <= 80)) || fail "an example is ${#line} columns wide: $line"
done < <(LC_ALL=C.UTF-8 awk '/^EXAMPLES/ { on = 1; next } /^[A-Z]/ { on = 0 } on' <<<"$page")

((failures == 0)) || exit 1
echo "manual page: all checks passed"
