#!/usr/bin/env bash
# Runs Windows programs under Wine, headless, in a Wine prefix of their own.
#
#   wine.sh session COMMAND...   makes a fresh prefix in a temporary folder, runs
#                                COMMAND with WINEPREFIX set to it (every `wine.sh
#                                run` inside shares it), then shuts the prefix's
#                                Wine server down and removes the prefix.
#   wine.sh run PROGRAM ARGS...  runs one program in the session's prefix, or in
#                                a fresh one of its own outside a session.
#   wine.sh test PROGRAM ARGS... runs one test program as `run` does; one that
#                                fails without a word of output is run once
#                                more, saying so (see run_test).
#   wine.sh desktop-session COMMAND...
#                                a session whose programs show their windows on
#                                a virtual X display of its own (Xvfb).
#
# The ctest emulator of the Windows build is `wine.sh test`.
set -euo pipefail

# Debian's wine64 package puts its loader and server under /usr/lib/wine; the
# names in /usr/bin come only with the wine package, which this does not need.
find_wine_tool() {
  local name=$1 candidate
  for candidate in "$(command -v "$name" 2>/dev/null || true)" "/usr/lib/wine/$name" \
    "/usr/lib/x86_64-linux-gnu/wine/$name"; do
    if [ -n "$candidate" ] && [ -x "$candidate" ]; then
      echo "$candidate"
      return 0
    fi
  done
  echo "wine.sh: $name not found; install Debian's wine64 package" >&2
  return 1
}

wine_loader=$(find_wine_tool wine64)
wine_server=$(find_wine_tool wineserver)

# Headless and quiet: no display (but the virtual one of a desktop session),
# no debug channels, no offers to install the .NET or HTML engines into the
# new prefix.
export WINEDEBUG=-all
# Nor any menu entries or file associations made for the host desktop from
# what is installed into the prefix.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
export WINEARCH=win64
[ -n "${CROVANTA_WINE_DESKTOP:-}" ] || unset DISPLAY
unset WAYLAND_DISPLAY

session_folder=
end_session() {
  [ -n "$session_folder" ] || return 0
  "$wine_server" -k 2>/dev/null || true
  "$wine_server" -w 2>/dev/null || true
  rm -rf "$session_folder"
}

session() {
  session_folder=$(mktemp -d "${TMPDIR:-/tmp}/crovanta-wine.XXXXXX")
  export WINEPREFIX="$session_folder/prefix"
  export CROVANTA_WINE_SESSION=1
  # The prefix goes, whatever way the command ends.
  trap end_session EXIT
  # A server that stays up between the programs of the session makes each run quicker.
  mkdir -p "$WINEPREFIX"
  "$wine_server" -p
  if ! "$wine_loader" wineboot --init >"$session_folder/wineboot.log" 2>&1; then
    cat "$session_folder/wineboot.log" >&2
    echo "wine.sh: the new Wine prefix could not be set up" >&2
    return 1
  fi
  # Windows has Tahoma, the font the windows ask for; a new prefix here has
  # none, and Wine would pick a far-off face (a maths font whose line height
  # leaves the edit fields blank). DejaVu Sans stands in, as it does on Linux.
  "$wine_loader" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Tahoma /t REG_SZ \
    /d 'DejaVu Sans' /f >/dev/null 2>&1
  local status=0
  "$@" || status=$?
  return "$status"
}

run() {
  if [ -z "${CROVANTA_WINE_SESSION:-}" ]; then
    session "$0" run "$@"
    return
  fi
  "$wine_loader" "$@"
}

# A test program always says something: GoogleTest prints the filter or the
# tests it runs before any test can fail. One that fails without a word never
# reached its main: Wine could not start it. With Wine's own messages turned
# off that leaves no trace, and it happens to the first programs of a fresh
# prefix, started side by side while the prefix's own processes (services,
# the desktop's explorer) are still coming up. Such a program is run once
# more, with Wine's error messages on so that a second failure says why; a
# test that fails with output of its own fails as it is.
run_test() {
  local out err status=0
  out=$(mktemp "${TMPDIR:-/tmp}/crovanta-wine-test.XXXXXX")
  err=$(mktemp "${TMPDIR:-/tmp}/crovanta-wine-test.XXXXXX")
  run "$@" >"$out" 2>"$err" || status=$?
  if [ "$status" -ne 0 ] && [ ! -s "$out" ] && [ ! -s "$err" ]; then
    echo "wine.sh: $* ended with status $status before printing anything (Wine did not start it); running it once more" >&2
    status=0
    WINEDEBUG=-all,err+all run "$@" >"$out" 2>"$err" || status=$?
  fi
  # Standard output stays apart: test discovery reads the list of tests from it.
  cat "$out"
  cat "$err" >&2
  rm -f "$out" "$err"
  return "$status"
}

command=${1:-}
shift || true
case "$command" in
  session) session "$@" ;;
  run) run "$@" ;;
  test) run_test "$@" ;;
  desktop-session)
    CROVANTA_WINE_DESKTOP=1 xvfb-run -a -s "-screen 0 1280x800x24" "$0" session "$@"
    ;;
  *)
    echo "usage: wine.sh session|desktop-session COMMAND... | wine.sh run|test PROGRAM ARGS..." >&2
    exit 2
    ;;
esac
