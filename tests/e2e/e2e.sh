#!/usr/bin/env bash
# The real program on a virtual display with the gtk backend, driven by keys
# as a user would: first frame, overlay, thumbnails and terrain on screen;
# arrow keys and Z/X change the picture; F2 opens the settings dialog and Esc
# closes it; Alt+Enter goes fullscreen and back to the same size; a resize
# changes the picture's size; Esc ends the program with exit code 0.
# Usage: e2e.sh <program> <media dir> <artefact dir>
set -uo pipefail
exe="$1"
media="$2"
artefacts="$3"
rm -rf "$artefacts"
mkdir -p "$artefacts"

for tool in Xvfb xdotool xwininfo import convert; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
done

display_number=$(( 100 + RANDOM % 400 ))
while [ -e "/tmp/.X11-unix/X$display_number" ] || [ -e "/tmp/.X$display_number-lock" ]; do
  display_number=$(( display_number + 1 ))
done
export DISPLAY=":$display_number"
Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  kill "$xvfb_pid" 2>/dev/null
}
trap cleanup EXIT
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

failures=0
fail() {
  echo "FAIL: $*"
  failures=$(( failures + 1 ))
}
shot() { import -window "$window" "$artefacts/$1.png" 2>/dev/null; }
# mean of a region, 0..1: shot name, geometry
region_stddev() { convert "$artefacts/$1.png" -crop "$2" +repage -colorspace gray -format '%[fx:standard_deviation]' info:; }
yellow_pixels() {
  convert "$artefacts/$1.png" -fx '(r>0.7&&g>0.7&&b<0.35)?1:0' -format '%[fx:round(mean*w*h)]' info:
}
client_size() { xwininfo -id "$window" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w "x" h}'; }
differs() { [ "$(compare -metric AE "$artefacts/$1.png" "$artefacts/$2.png" null: 2>&1 | cut -d' ' -f1)" != "0" ]; }

# Waits until the window shows a frame (the overlay's yellow), up to the
# given seconds; the cover maps are computed again after every reset.
wait_for_frame() {
  local name="$1" limit="$2"
  local deadline=$(( $(date +%s) + limit ))
  while [ "$(date +%s)" -lt "$deadline" ]; do
    shot "$name"
    [ "$(yellow_pixels "$name")" -gt 50 ] && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.5
  done
  return 1
}

# There is no window manager on the virtual display: give the window the
# keyboard focus directly, with the pointer over it.
focus() {
  xdotool mousemove --window "$1" 100 100 2>/dev/null
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1" 2>/dev/null
}

cd "$media"
WINLIN_BACKEND=gtk "$exe" >"$artefacts/program.log" 2>&1 &
pid=$!
window=""
for _ in $(seq 200); do
  window=$(xdotool search --onlyvisible --name '^main$' 2>/dev/null | head -n 1)
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$window" ] || { echo "FAIL: the window \"main\" did not appear"; cat "$artefacts/program.log"; exit 1; }

# The first frame: the overlay's yellow shows once the cover maps are done.
wait_for_frame first 240 || fail "no frame with the yellow overlay"
# The window is the 512 x 512 client area under the menu bar.
size=$(client_size)
width=${size%x*}
height=${size#*x}
[ "$width" = 512 ] && [ "$height" -ge 512 ] && [ "$height" -le 560 ] || fail "window is $size, not 512 wide and 512 high below a menu"
awk "BEGIN{exit !($(region_stddev first 80x400+0+100) > 0.02)}" || fail "the thumbnails' column is empty"
awk "BEGIN{exit !($(region_stddev first 300x300+150+150) > 0.02)}" || fail "no terrain in the middle of the window"

# Keys turn the terrain and move the camera.
focus "$window"
for key in Left Up z x; do
  shot "before-$key"
  xdotool keydown "$key"; sleep 0.6; xdotool keyup "$key"
  sleep 0.2
  shot "after-$key"
  differs "before-$key" "after-$key" || fail "holding $key did not change the picture"
done

# F2 opens the settings dialog; Esc closes it.
xdotool key F2
dialog=""
for _ in $(seq 50); do
  dialog=$(xdotool search --onlyvisible --name '^Direct3D Settings$' 2>/dev/null | head -n 1)
  [ -n "$dialog" ] && break
  sleep 0.1
done
if [ -n "$dialog" ]; then
  import -window "$dialog" "$artefacts/dialog.png" 2>/dev/null
  focus "$dialog"
  xdotool key Escape
  for _ in $(seq 50); do
    xdotool search --onlyvisible --name '^Direct3D Settings$' >/dev/null 2>&1 || break
    sleep 0.1
  done
  xdotool search --onlyvisible --name '^Direct3D Settings$' >/dev/null 2>&1 && fail "Esc did not close the dialog"
else
  fail "F2 did not open \"Direct3D Settings\""
fi

# Alt+Enter: fullscreen, then back to the same window size.
focus "$window"
before=$(client_size)
xdotool key alt+Return; sleep 1
wait_for_frame fullscreen 240 || fail "no frame in fullscreen"
full=$(client_size)
[ "$full" = "1280x1024" ] || fail "Alt+Enter gave $full, not the screen's 1280x1024"
focus "$window"
xdotool key alt+Return; sleep 1
wait_for_frame windowed-again 240 || fail "no frame back in the window"
after=$(client_size)
[ "$after" = "$before" ] || fail "back from fullscreen the window is $after, not $before"

# A resize resets the device and the picture follows the new size.
xdotool windowsize "$window" 640 400; sleep 1
wait_for_frame resized 240 || fail "no frame after the resize"
resized=$(convert "$artefacts/resized.png" -format '%wx%h' info:)
[ "$resized" = "640x400" ] || fail "after the resize the window is $resized, not 640x400"
# The overlay stands at the bottom of the new, wider picture.
[ "$(convert "$artefacts/resized.png" -crop 272x60+128+340 +repage -fx '(r>0.7&&g>0.7&&b<0.35)?1:0' -format '%[fx:round(mean*w*h)]' info:)" -gt 20 ] \
  || fail "the picture did not follow the new size"

# Esc ends the program with exit code 0.
focus "$window"
xdotool key Escape
code=""
for _ in $(seq 300); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  fail "Esc did not end the program"
else
  wait "$pid"; code=$?
  pid=""
  [ "$code" = 0 ] || fail "exit code $code"
fi

if [ "$failures" -eq 0 ]; then
  rm -rf "$artefacts"
  echo "end-to-end: every check passed"
  exit 0
fi
echo "Screenshots of the failing run: $artefacts"
exit 1
