#!/usr/bin/env bash
# Soak test: the real program on a virtual display (Xvfb) with the gtk
# backend, driven for MINUTES (default 10) in cycles: a resize to a random
# size, Alt+Enter twice, F2 then Esc, the arrow keys, unmap and map. Every
# 10 s it records the process's resident memory, open descriptors and
# threads (build/soak/soak.csv). It fails on a crash, on a hang (no new
# frame within FRAME_LIMIT seconds, default 240, after a reset), on Esc not
# ending the program with exit code 0, or on memory that keeps growing
# after the first minutes.
# Usage: tools/soak.sh [minutes]   (builds the release program first)
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
minutes="${1:-10}"
frame_limit="${FRAME_LIMIT:-240}"
out="${SOAK_DIR:-$root/build/soak}"
exe="$root/build/scene/main"

bash "$root/tools/build.sh" release >/dev/null || { echo "soak: the build failed" >&2; exit 1; }
. "$root/tests/e2e/display.sh"
if tool=$(missing_display_tool); then echo "soak: $tool is missing (tools/setup.sh installs it)" >&2; exit 1; fi
rm -rf "$out"
mkdir -p "$out"

start_virtual_display
pid=""
sampler=""
cleanup() {
  [ -n "$sampler" ] && kill "$sampler" 2>/dev/null
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  kill "$xvfb_pid" 2>/dev/null
}
trap cleanup EXIT

started=$(date +%s)
note() { echo "[$(( $(date +%s) - started )) s] $*"; }
die() {
  note "FAIL: $*"
  echo "soak: screenshots and figures in $out" >&2
  exit 1
}

shot() { import -window "$window" "$out/$1.png" 2>/dev/null; }
yellow_pixels() { overlay_yellow_pixels "$out/$1.png"; }
alive() { kill -0 "$pid" 2>/dev/null; }
# A new frame: the overlay shows and the picture differs from the last
# shot with a frame (the light turns all the time). Fails on a crash, or on
# no new frame within the limit.
last_frame=""
wait_for_frame() {
  local what="$1" deadline=$(( $(date +%s) + frame_limit ))
  while [ "$(date +%s)" -lt "$deadline" ]; do
    alive || die "the program ended during '$what' ($(tail -n 3 "$out/program.log" | tr '\n' ' '))"
    shot frame
    if [ "$(yellow_pixels frame)" -gt 50 ]; then
      if [ -z "$last_frame" ] || [ "$(compare -metric AE "$out/frame.png" "$last_frame" null: 2>&1 | cut -d' ' -f1 | cut -d. -f1)" != 0 ]; then
        cp "$out/frame.png" "$out/last-frame.png"
        last_frame="$out/last-frame.png"
        return 0
      fi
    fi
    sleep 0.5
  done
  die "no new frame within $frame_limit s after '$what'"
}
client_size() { window_client_size "$window"; }
# Waits until the window has the given size (WxH): a reset has begun.
wait_for_size() {
  local deadline=$(( $(date +%s) + frame_limit ))
  while [ "$(date +%s)" -lt "$deadline" ]; do
    [ "$(client_size)" = "$1" ] && return 0
    alive || die "the program ended waiting for the size $1"
    sleep 0.2
  done
  die "the window is $(client_size), not $1, $frame_limit s after '$2'"
}
focus() { focus_window "$window"; }

cd "$root/media"
WINLIN_BACKEND=gtk "$exe" >"$out/program.log" 2>&1 &
pid=$!
window=$(find_main_window "$pid")
[ -n "$window" ] || die "the window \"main\" did not appear"

# Resident memory (kB), open descriptors and threads every 10 s.
echo "seconds,rss_kb,fds,threads" >"$out/soak.csv"
(
  while kill -0 "$pid" 2>/dev/null; do
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null)
    threads=$(awk '/^Threads:/ {print $2}' "/proc/$pid/status" 2>/dev/null)
    fds=$(ls "/proc/$pid/fd" 2>/dev/null | wc -l)
    [ -n "$rss" ] && echo "$(( $(date +%s) - started )),$rss,$fds,$threads" >>"$out/soak.csv"
    sleep 10
  done
) &
sampler=$!

wait_for_frame "start"
note "first frame"
cycles=0
end=$(( started + minutes * 60 ))
while [ "$(date +%s)" -lt "$end" ]; do
  cycles=$(( cycles + 1 ))
  w=$(( 320 + RANDOM % 880 ))
  h=$(( 240 + RANDOM % 700 ))
  focus
  xdotool windowsize "$window" "$w" "$h"
  wait_for_size "${w}x$h" "resize to ${w}x$h"
  wait_for_frame "resize to ${w}x$h"
  windowed=$(client_size)
  focus
  xdotool key alt+Return
  wait_for_size 1280x1024 "Alt+Enter (fullscreen)"
  wait_for_frame "Alt+Enter (fullscreen)"
  focus
  xdotool key alt+Return
  wait_for_size "$windowed" "Alt+Enter (back to the window)"
  wait_for_frame "Alt+Enter (back to the window)"
  focus
  xdotool key F2
  dialog=""
  deadline=$(( $(date +%s) + frame_limit ))
  while [ "$(date +%s)" -lt "$deadline" ]; do
    dialog=$(xdotool search --onlyvisible --name '^Direct3D Settings$' 2>/dev/null | head -n 1)
    [ -n "$dialog" ] && break
    alive || die "the program ended after F2"
    sleep 0.2
  done
  [ -n "$dialog" ] || die "F2 did not open the settings dialog within $frame_limit s"
  focus_window "$dialog" 20 20
  xdotool key Escape
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name '^Direct3D Settings$' >/dev/null 2>&1 || break
    sleep 0.1
  done
  xdotool search --onlyvisible --name '^Direct3D Settings$' >/dev/null 2>&1 && die "Esc did not close the dialog"
  focus
  for key in Left Right Up Down; do
    xdotool keydown "$key"; sleep 0.3; xdotool keyup "$key"
  done
  wait_for_frame "arrow keys"
  xdotool windowunmap "$window"
  sleep 1
  xdotool windowmap "$window"
  wait_for_frame "unmap and map"
  note "cycle $cycles: ${w}x$h, $(tail -n 1 "$out/soak.csv")"
done

focus
xdotool key Escape
for _ in $(seq 300); do
  alive || break
  sleep 0.1
done
alive && die "Esc did not end the program"
wait "$pid"
code=$?
pid=""
[ "$code" = 0 ] || die "the program ended with exit code $code"
kill "$sampler" 2>/dev/null
sampler=""

# Memory after the first minutes: the lowest of the last three samples may
# exceed the highest of the three samples at the end of the warm-up (a
# third of the run, at most 3 minutes) by 10% and 16 MB at most.
warmup=$(( minutes * 60 / 3 ))
[ "$warmup" -gt 180 ] && warmup=180
verdict=$(awk -F, -v warm="$warmup" '
  NR == 1 { next }
  { t[n] = $1; r[n] = $2; f[n] = $3; th[n] = $4; n++ }
  END {
    if (n < 6) { print "few"; exit }
    s = 0; while (s < n - 3 && t[s] < warm) s++
    base = 0; for (i = s; i < s + 3 && i < n; i++) if (r[i] > base) base = r[i]
    last = r[n - 1]; for (i = n - 3; i < n; i++) if (r[i] < last) last = r[i]
    maxr = 0; for (i = 0; i < n; i++) if (r[i] > maxr) maxr = r[i]
    printf "%d %d %d %d %d %d\n", base, last, maxr, f[n - 1], th[n - 1], (last > base * 1.10 + 16384) }' "$out/soak.csv")
if [ "$verdict" = few ]; then
  note "too few samples to judge the memory"
else
  read -r base last maxr fds threads grew <<<"$verdict"
  note "resident memory after warm-up $(( base / 1024 )) MB, at the end $(( last / 1024 )) MB, peak $(( maxr / 1024 )) MB; $fds descriptors, $threads threads"
  [ "$grew" = 0 ] || die "resident memory kept growing: $(( base / 1024 )) MB after the warm-up, $(( last / 1024 )) MB at the end"
fi
note "soak: $cycles cycles in $(( ($(date +%s) - started) / 60 )) minutes, clean (figures: $out/soak.csv)"
