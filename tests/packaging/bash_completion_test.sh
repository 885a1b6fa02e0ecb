#!/usr/bin/env bash
# The bash completion of crovanta-batch, as bash-completion runs it: options,
# the values of --format, folders for --out-dir, any file for --files-from,
# and otherwise pictures by their extension, in any letter case the shell
# knows (lower and upper), and folders; and every long option --help lists.
#   bash_completion_test.sh COMPLETION_FILE PROGRAM
set -euo pipefail
completion=$(realpath "$1")
program=$(realpath "$2")
# shellcheck disable=SC1091
source /usr/share/bash-completion/bash_completion
# shellcheck disable=SC1090
source "$completion"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
touch a.png B.JPG c.txt 'd e.gif' f.jpeg
mkdir sub

# What completing the end of LINE offers, sorted, one per line joined by "|".
offers() {
  local line=$1
  COMP_LINE=$line
  COMP_POINT=${#line}
  read -ra COMP_WORDS <<< "$line"
  [[ $line == *' ' ]] && COMP_WORDS+=('')
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _crovanta_batch crovanta-batch "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd '|'
  return 0
}

failed=0
expect() {
  local got
  got=$(offers "$1")
  if [ "$got" != "$2" ]; then
    echo "completing '$1' offers '$got', not '$2'"
    failed=1
  fi
}
expect 'crovanta-batch --fi' '--files-from'
expect 'crovanta-batch --n' '--null'
expect 'crovanta-batch --au' '--auto-orient'
expect 'crovanta-batch --k' '--keep-going'
expect 'crovanta-batch --format ' 'bmp|jpg|png'
expect 'crovanta-batch --format=p' 'png'
expect 'crovanta-batch --top ' ''
expect 'crovanta-batch --out-dir ' 'sub'
expect 'crovanta-batch --files-from ' 'B.JPG|a.png|c.txt|d e.gif|f.jpeg|sub'
expect 'crovanta-batch --top 3 ' 'B.JPG|a.png|d e.gif|f.jpeg|sub'
expect 'crovanta-batch -- --' ''
expect 'crovanta-batch --rec' '--recursive'

# Every long option of the help, and nothing else, is offered after "--".
listed=$("$program" --help | grep -o -- '--[a-z][a-z-]*' | LC_ALL=C sort -u | paste -sd '|')
offered=$(offers 'crovanta-batch --' | tr '|' '\n' | grep -v -x -- '--' | paste -sd '|')
if [ "$offered" != "$listed" ]; then
  echo "the completion offers '$offered', the help lists '$listed'"
  failed=1
fi
exit $failed
