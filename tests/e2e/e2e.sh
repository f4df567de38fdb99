#!/usr/bin/env bash
# The real program on a virtual display with the gtk backend, driven by keys
# as a user would: the loading text while the cover maps are computed; the
# first frame with the overlay, thumbnails and terrain; arrow keys and Z/X
# move the terrain; F2 opens the settings dialog and Esc closes it;
# Alt+Enter goes fullscreen and back to the same size; a resize gives a
# picture of the new size; Esc ends the program with exit code 0.
# Usage: e2e.sh <program> <media dir> <artefact dir>
# Exits 77 (skipped) when the virtual display's tools are not installed.
set -uo pipefail
exe="$1"
media="$2"
artefacts="$3"
rm -rf "$artefacts"
mkdir -p "$artefacts"

. "$(dirname "$0")/display.sh"
if tool=$(missing_display_tool); then
  echo "SKIP: $tool is not installed (tools/setup.sh installs it): the end-to-end test needs a virtual display"
  exit 77
fi

start_virtual_display
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  kill "$xvfb_pid" 2>/dev/null
}
trap cleanup EXIT

started=$(date +%s)
failures=0
fail() {
  echo "FAIL: $*"
  failures=$(( failures + 1 ))
}
note() { echo "[$(( $(date +%s) - started )) s] $*"; }

shot() { import -window "$window" "$artefacts/$1.png" 2>/dev/null; }
yellow_pixels() { overlay_yellow_pixels "$artefacts/$1.png"; }
# Dark pixels (text) of a region.
dark_pixels() {
  convert "$artefacts/$1.png" -crop "$2" +repage -alpha off -colorspace gray -negate -threshold 60% \
    -format '%[fx:round(mean*w*h)]' info: 2>/dev/null || echo 0
}
region_stddev() {
  convert "$artefacts/$1.png" -crop "$2" +repage -colorspace gray -format '%[fx:standard_deviation]' info:
}
client_size() { window_client_size "$window"; }

# The terrain's outline: what is not the black background, in the middle of
# the window (right of the thumbnails, above the overlay). The light turns
# by itself and changes the shading, never the outline; the keys move it.
terrain() {
  shot "$1"
  convert "$artefacts/$1.png" -crop 370x400+135+30 +repage -alpha off "$artefacts/$1-terrain.png"
  convert "$artefacts/$1-terrain.png" -colorspace gray -threshold 1% "$artefacts/$1-outline.png"
}
# Pixels that differ between two outlines, or between two terrain pictures.
outline_change() { compare -metric AE "$artefacts/$1-outline.png" "$artefacts/$2-outline.png" null: 2>&1 | cut -d' ' -f1; }
picture_change() {
  compare -metric AE -fuzz 2% "$artefacts/$1-terrain.png" "$artefacts/$2-terrain.png" null: 2>&1 | cut -d' ' -f1
}

# Waits until the window shows a frame (the overlay's yellow), up to the
# given seconds: the cover maps are computed again after every reset.
wait_for_frame() {
  local name="$1" limit="$2"
  local deadline=$(( $(date +%s) + limit ))
  while [ "$(date +%s)" -lt "$deadline" ]; do
    shot "$name"
    [ "$(yellow_pixels "$name")" -gt 50 ] && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.3
  done
  return 1
}

# Waits until the window has the given size (WxH), up to the given seconds.
wait_for_size() {
  local deadline=$(( $(date +%s) + $2 ))
  while [ "$(date +%s)" -lt "$deadline" ]; do
    [ "$(client_size)" = "$1" ] && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}

focus() { focus_window "$1"; }

# Time allowed to compute the cover maps once: about 12 s on many cores,
# 50 s on two threads; a busy or slower machine gets a margin.
compute_limit=180

cd "$media"
WINLIN_BACKEND=gtk "$exe" >"$artefacts/program.log" 2>&1 &
pid=$!
window=$(find_main_window "$pid")
[ -n "$window" ] || { echo "FAIL: the window \"main\" did not appear"; cat "$artefacts/program.log"; exit 1; }
note "window up"

# While the cover maps are computed the window shows "Loading... Please
# wait" in its middle (drawn by the program with GDI, no frame yet).
loading_seen=0
for _ in $(seq 20); do
  shot loading
  [ "$(yellow_pixels loading)" -gt 50 ] && break
  [ "$(dark_pixels loading 240x40+136+255)" -gt 150 ] && { loading_seen=1; break; }
  sleep 0.2
done
[ "$loading_seen" = 1 ] || fail "no loading text while the cover maps are computed"

# The first frame: the overlay's yellow shows once the cover maps are done.
wait_for_frame first "$compute_limit" || fail "no frame with the yellow overlay"
note "first frame"
# The window is the 512 x 512 client area under the menu bar.
size=$(client_size)
width=${size%x*}
height=${size#*x}
[ "$width" = 512 ] && [ "$height" -ge 512 ] && [ "$height" -le 560 ] || fail "window is $size, not 512 wide and 512 high below a menu"
awk "BEGIN{exit !($(region_stddev first 120x400+0+$(( height - 512 + 8 ))) > 0.02)}" || fail "the thumbnails' column is empty"
awk "BEGIN{exit !($(region_stddev first 300x300+150+150) > 0.02)}" || fail "no terrain in the middle of the window"

# With no key held the light turns: the shading changes, the outline stays.
focus "$window"
terrain still-a
sleep 0.8
terrain still-b
still=$(outline_change still-a still-b)
shading=$(picture_change still-a still-b)
note "no key: $shading pixels of the terrain changed, $still of its outline"
[ "$shading" -gt 200 ] || fail "the picture does not move by itself (the light)"
[ "$still" -le 20 ] || fail "the terrain's outline moved by $still pixels with no key held"

# Each key, held for a moment, moves the outline far more than that.
for key in Left Up z x; do
  terrain "before-$key"
  xdotool keydown "$key"; sleep 0.8; xdotool keyup "$key"
  sleep 0.2
  terrain "after-$key"
  moved=$(outline_change "before-$key" "after-$key")
  note "$key held: $moved pixels of the outline changed"
  [ "$moved" -gt $(( 10 * still + 300 )) ] || fail "holding $key moved the terrain's outline by $moved pixels only"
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
xdotool key alt+Return
wait_for_size 1280x1024 "$compute_limit" || fail "Alt+Enter gave $(client_size), not the screen's 1280x1024"
wait_for_frame fullscreen "$compute_limit" || fail "no frame in fullscreen"
note "fullscreen"
focus "$window"
xdotool key alt+Return
wait_for_size "$before" "$compute_limit" || fail "back from fullscreen the window is $(client_size), not $before"
wait_for_frame windowed-again "$compute_limit" || fail "no frame back in the window"
note "windowed again"

# A resize resets the device and the picture follows the new size.
xdotool windowsize "$window" 640 400
# The frame shows its overlay at the bottom of the new, lower picture.
wait_for_frame resized "$compute_limit" || fail "no frame of the new size after the resize"
resized=$(convert "$artefacts/resized.png" -format '%wx%h' info:)
[ "$resized" = "640x400" ] || fail "after the resize the window is $resized, not 640x400"
note "resized"

# Esc ends the program with exit code 0.
focus "$window"
xdotool key Escape
for _ in $(seq 300); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  fail "Esc did not end the program"
else
  wait "$pid"
  code=$?
  pid=""
  [ "$code" = 0 ] || fail "exit code $code"
fi
note "ended"

if [ "$failures" -eq 0 ]; then
  rm -rf "$artefacts"
  echo "end-to-end: every check passed in $(( $(date +%s) - started )) s"
  exit 0
fi
echo "Screenshots of the failing run: $artefacts"
exit 1
