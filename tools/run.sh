#!/usr/bin/env bash
# Builds the program and runs it from the media folder, in a window on the
# desktop. Without a desktop (no DISPLAY or WAYLAND_DISPLAY) it runs the
# program for a few seconds on a virtual display, saves a screenshot of its
# window and closes it with Esc.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/build.sh" release
exe="$root/build/scene/main"
if [ ! -x "$exe" ]; then
  echo "The program is not built yet: only the platform layer and its tests exist so far." >&2
  exit 1
fi
cd "$root/media"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$exe" "$@"
fi

echo "No display found: running the demo on a virtual display (Xvfb) for a few seconds."
shot="${SCREENSHOT:-$root/build/screenshot.png}"
exec bash "$root/tools/virtual-display.sh" "$exe" "$shot"
