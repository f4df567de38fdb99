#!/usr/bin/env bash
# Saves a screenshot of the X display in DISPLAY: the whole screen, or the
# window whose title is given. The file's extension picks the format (png,
# ppm, ...). Usage: screenshot.sh <output-file> [window-title]
set -euo pipefail
out="${1:?usage: screenshot.sh <output-file> [window-title]}"
title="${2:-}"
if [ -z "${DISPLAY:-}" ]; then
  echo "screenshot.sh: no X display (DISPLAY is not set)" >&2
  exit 1
fi
target=root
if [ -n "$title" ]; then
  target=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n 1 || true)
  if [ -z "$target" ]; then
    echo "screenshot.sh: no visible window titled \"$title\"" >&2
    exit 1
  fi
fi
mkdir -p "$(dirname "$out")"
import -window "$target" -depth 8 "$out"
