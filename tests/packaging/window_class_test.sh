#!/usr/bin/env bash
# The desktop entry's StartupWMClass is the class the main window carries on
# X11, so docks and task bars tie the window to its launcher. The program runs
# on a virtual display of its own.
#   window_class_test.sh PROGRAM DESKTOP_ENTRY
set -euo pipefail
program=$1
entry=$2
wanted=$(sed -n 's/^StartupWMClass=//p' "$entry")
[ -n "$wanted" ] || { echo "$entry has no StartupWMClass"; exit 1; }

work=$(mktemp -d)
xvfb=
app=
cleanup() {
  [ -z "$app" ] || kill "$app" 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number once it takes clients.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; exit 1; }
DISPLAY=":$(cat "$work/display")"
export DISPLAY

HOME=$work QT_QPA_PLATFORM=xcb "$program" &
app=$!
window=
for _ in $(seq 300); do
  window=$(xdotool search --onlyvisible --name '^Crovanta$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "the main window did not show"; exit 1; }

# WM_CLASS(STRING) = "instance", "class"
class=$(xprop -id "$window" WM_CLASS | sed -n 's/.*= ".*", "\(.*\)"$/\1/p')
if [ "$class" != "$wanted" ]; then
  echo "the window's class is '$class', the desktop entry's StartupWMClass '$wanted'"
  exit 1
fi
