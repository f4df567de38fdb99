#!/usr/bin/env bash
# Runs a program on a private Xvfb display, waits for its window "main",
# lets it draw for a few seconds, saves a PNG of the window, then presses Esc
# and reports the program's exit code.
# Usage: virtual-display.sh <program> <screenshot.png> [seconds]
set -euo pipefail
exe="$1"
shot="$2"
seconds="${3:-4}"

display_number=$(( 90 + RANDOM % 400 ))
while [ -e "/tmp/.X11-unix/X$display_number" ] || [ -e "/tmp/.X$display_number-lock" ]; do
  display_number=$(( display_number + 1 ))
done
export DISPLAY=":$display_number"
Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

WINLIN_BACKEND=gtk "$exe" &
pid=$!
window=""
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name '^main$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "The program's window did not appear." >&2
  kill "$pid" 2>/dev/null || true
  wait "$pid" || true
  exit 1
fi
sleep "$seconds"
mkdir -p "$(dirname "$shot")"
import -window "$window" "$shot"
echo "Screenshot of the window: $shot"
xdotool windowactivate --sync "$window" key Escape 2>/dev/null || xdotool key --window "$window" Escape
code=0
wait "$pid" || code=$?
echo "The program ended with exit code $code."
exit "$code"
