#!/usr/bin/env bash
# plenwick-batch's bash completion, driven as bash drives it: the words of a
# command line split at blanks and at '=' (COMP_WORDBREAKS), the cursor at
# its end, and the answers checked against what bash would put in place of
# the text after the last '='. Its option list is checked against --help.
# Usage: completion_test.sh COMPLETION-FILE PLENWICK-BATCH
set -uo pipefail
here=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
completion=$(realpath "$1")
program=$(realpath "$2")
source "$completion" || exit 1

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
touch list.txt other.txt b=x.txt
mkdir lists

# COMP_WORDS and COMP_CWORD for LINE as bash splits it (blanks, and each run
# of '=' a word of its own), then the completion's answers, sorted.
complete_line() {
  local line=$1 word part
  COMP_WORDS=()
  for word in $line; do
    while [[ $word ]]; do
      if [[ $COMP_WORDBREAKS != *=* ]]; then part=$word
      elif [[ $word == =* ]]; then part=${word%%[!=]*}
      else part=${word%%=*}; fi
      COMP_WORDS+=("$part")
      word=${word:${#part}}
    done
  done
  [[ $line == *' ' ]] && COMP_WORDS+=('')
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  _plenwick_batch
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd' '
}

failures=0
check() {  # LINE EXPECTED [COMP_WORDBREAKS]
  local got
  got=$(COMP_WORDBREAKS=${3-$' \t\n"\'><=;|&(:'} complete_line "$1")
  if [[ $got != "$2" ]]; then
    echo "completing '$1': got '$got', expected '$2'"
    failures=$((failures + 1))
  fi
}

check 'plenwick-batch --ra' '--range'
check 'plenwick-batch -' "$(printf '%s\n' $_plenwick_batch_options | sort | paste -sd' ')"
check 'plenwick-batch -h' '-h'
check 'plenwick-batch --list NAME=li' 'list.txt lists'
check 'plenwick-batch --list NAME=' 'b=x.txt list.txt lists other.txt'
check 'plenwick-batch --list NAME=lists/' ''
check 'plenwick-batch --list a=b=x' 'x.txt'
check 'plenwick-batch --list=NAME=ot' 'other.txt'
check 'plenwick-batch --list li' ''
check 'plenwick-batch --output=ot' 'other.txt'
check 'plenwick-batch --output=' 'b=x.txt list.txt lists other.txt'
check 'plenwick-batch --output ot' 'other.txt'
check 'plenwick-batch --template-file ot' 'other.txt'
check 'plenwick-batch --eol=c' 'crlf'
check 'plenwick-batch --eol ' 'crlf lf'
check 'plenwick-batch --format he' 'hex'
check 'plenwick-batch --format {h}=H' 'HEX'
check 'plenwick-batch --format={h}=chinese-' 'chinese-financial'
check 'plenwick-batch --start ' ''
check 'plenwick-batch --range {n}=1..' ''
# A shell whose COMP_WORDBREAKS lacks '=' passes the word whole and replaces it whole.
check 'plenwick-batch --list NAME=li' 'NAME=list.txt NAME=lists' $' \t\n'
check 'plenwick-batch --output=ot' '--output=other.txt' $' \t\n'

# The same in a real interactive bash, which splits the words itself.
interactive() {  # LINE, and the line once completed
  python3 "$here/interactive_completion.py" "$completion" "$1" "$2" || failures=$((failures + 1))
}
interactive 'plenwick-batch --list NAME=ot' 'plenwick-batch --list NAME=other.txt '
interactive 'plenwick-batch --output=ot' 'plenwick-batch --output=other.txt '
interactive 'plenwick-batch --format {h}=HE' 'plenwick-batch --format {h}=HEX '
# Inside quotes, as the documentation writes the options, bash splits nothing and
# replaces what follows the quote.
interactive "plenwick-batch --list '{name}=ot" "plenwick-batch --list '{name}=other.txt' "
interactive "plenwick-batch --format '{h}=HE" "plenwick-batch --format '{h}=HEX' "
interactive 'plenwick-batch --list="n=ot' 'plenwick-batch --list="n=other.txt" '
interactive "plenwick-batch --output 'ot" "plenwick-batch --output 'other.txt' "

# The options offered are the options --help lists, no more and no fewer.
help_options=$("$program" --help | grep -oE '^  (-[a-z], )?--[a-z-]+' | tr -d ',' | tr ' ' '\n' | grep . | sort | paste -sd' ')
offered=$(printf '%s\n' $_plenwick_batch_options | sort | paste -sd' ')
if [[ $help_options != "$offered" ]]; then
  echo "the completion offers '$offered', --help lists '$help_options'"
  failures=$((failures + 1))
fi

((failures == 0)) && echo "completion checks passed"
((failures == 0))
