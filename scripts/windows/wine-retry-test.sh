#!/usr/bin/env bash
# wine.sh test, the Windows suite's ctest emulator, runs a program once more
# only when it failed without a word of output (Wine did not start it), and
# never turns a failure into a pass otherwise:
#   a program that fails silently once and then passes passes, said on standard error;
#   one that fails silently twice fails, with the second status;
#   one that fails with output of its own fails at once, not run again;
#   one that passes silently is run once.
# cmd.exe of the session's prefix plays each program; a flag file in the
# prefix remembers the first try.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

if [ "${1:-}" != inside ]; then
  exec "$here/wine.sh" session bash "$0" inside
fi

wine_test() { "$here/wine.sh" test "$@"; }
failures=0
expect() {
  local what=$1 want_status=$2 want_retry=$3 status=0 err
  shift 3
  err=$(mktemp)
  wine_test "$@" >/dev/null 2>"$err" || status=$?
  local retried=no
  grep -q "running it once more" "$err" && retried=yes
  if [ "$status" -ne "$want_status" ] || [ "$retried" != "$want_retry" ]; then
    echo "FAIL: $what: status $status (want $want_status), run again: $retried (want $want_retry)" >&2
    sed 's/^/  stderr: /' "$err" >&2
    failures=$((failures + 1))
  else
    echo "ok: $what: status $status, run again: $retried"
  fi
  rm -f "$err"
}

flag='C:\users\public\crovanta-first-try'
expect "silent failure, then a pass" 0 yes \
  cmd /c "if exist $flag (echo passed) else (copy nul $flag >nul & exit 5)"
expect "silent failure twice" 7 yes cmd /c "exit 7"
expect "failure with its own output" 1 no cmd /c "echo [  FAILED  ] a test & exit 1"
expect "silent pass" 0 no cmd /c "exit 0"

[ "$failures" -eq 0 ] || exit 1
echo "wine.sh test: a silent failure is run once more, every other failure stands"
