#!/usr/bin/env bash
# Runs a test program with the gtk backend on a private virtual display.
# Exits 77 (skipped) when Xvfb or the screenshot tool's programs are missing.
set -euo pipefail
for tool in xvfb-run Xvfb import xdotool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is not installed: the gtk test is skipped"
    exit 77
  fi
done
export WINLIN_BACKEND=gtk
unset WAYLAND_DISPLAY
# GTK keeps caches for the life of the process; they are not leaks of ours.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export NO_AT_BRIDGE=1
# The input method is GTK's own, the same on every desktop.
export GTK_IM_MODULE=gtk-im-context-simple
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$@"
