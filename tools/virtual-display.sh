#!/usr/bin/env bash
# Runs a program on a private Xvfb display, waits for its window "main" and
# for its first frame (the demo's yellow overlay at the bottom: the cover
# maps take a while), lets it draw a few seconds more, saves a PNG of the
# window, then presses Esc and reports the program's exit code.
# Usage: virtual-display.sh <program> <screenshot.png> [seconds]
set -euo pipefail
exe="$1"
shot="$2"
seconds="${3:-2}"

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
mkdir -p "$(dirname "$shot")"
# The overlay's yellow along the bottom of the window shows the first frame;
# a program that draws none is shot after three minutes as it is.
if command -v convert >/dev/null; then
  echo "Waiting for the first frame (the cover maps are computed first)..."
  for _ in $(seq 360); do
    import -window "$window" "$shot" 2>/dev/null
    yellow=$(convert "$shot" -gravity SouthWest -crop 300x60+130+0 +repage -alpha off \
      \( -clone 0 -channel R -separate +channel -threshold 70% \) \
      \( -clone 0 -channel G -separate +channel -threshold 70% \) \
      \( -clone 0 -channel B -separate +channel -threshold 35% -negate \) \
      -delete 0 -evaluate-sequence min -format '%[fx:round(mean*w*h)]' info: 2>/dev/null || echo 0)
    [ "$yellow" -gt 50 ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
  done
fi
sleep "$seconds"
import -window "$window" "$shot"
echo "Screenshot of the window: $shot"
# No window manager runs on the virtual display: the window is given the
# keyboard focus directly, with the pointer over it, and Esc is typed.
xdotool mousemove --window "$window" 100 100 2>/dev/null || true
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window" 2>/dev/null || true
xdotool key Escape
for _ in $(seq 300); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "The program did not end after Esc; it is stopped." >&2
  kill "$pid" 2>/dev/null || true
fi
code=0
wait "$pid" || code=$?
echo "The program ended with exit code $code."
exit "$code"
