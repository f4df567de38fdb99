# Shared by the end-to-end test and the soak test (sourced, not run): a
# virtual display, the program's window on it, and what the scripts read
# from screenshots.

# Starts Xvfb on a free display number (1280 x 1024) and waits until it
# answers; sets DISPLAY and xvfb_pid.
start_virtual_display() {
  local number=$(( 100 + RANDOM % 400 ))
  while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do
    number=$(( number + 1 ))
  done
  export DISPLAY=":$number"
  unset WAYLAND_DISPLAY
  Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
}

# The tools both scripts need; prints the first one missing.
missing_display_tool() {
  local tool
  for tool in Xvfb xdpyinfo xdotool xwininfo import convert compare; do
    command -v "$tool" >/dev/null || { echo "$tool"; return 0; }
  done
  return 1
}

# The visible window titled "main" of the process PID, waited for up to 20 s.
find_main_window() {
  local pid="$1" window=""
  for _ in $(seq 200); do
    window=$(xdotool search --onlyvisible --name '^main$' 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "$window"
}

# Pixels of the overlay's yellow (red and green high, blue low) in a band
# along the bottom of a screenshot, right of the thumbnails' column: where
# the overlay stands in a picture of the window's present size.
overlay_yellow_pixels() {
  convert "$1" -gravity SouthWest -crop 300x60+130+0 +repage -alpha off \
    \( -clone 0 -channel R -separate +channel -threshold 70% \) \
    \( -clone 0 -channel G -separate +channel -threshold 70% \) \
    \( -clone 0 -channel B -separate +channel -threshold 35% -negate \) \
    -delete 0 -evaluate-sequence min -format '%[fx:round(mean*w*h)]' info: 2>/dev/null || echo 0
}

window_client_size() { xwininfo -id "$1" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w "x" h}'; }

# There is no window manager on the virtual display: give the window the
# keyboard focus directly, with the pointer over it.
focus_window() {
  xdotool mousemove --window "$1" "${2:-200}" "${3:-200}" 2>/dev/null
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1" 2>/dev/null
}
