#!/usr/bin/env bash
# Builds the program and runs it from the media folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/build.sh" release
exe="$root/build/scene/main"
if [ ! -x "$exe" ]; then
  echo "The program is not built yet: only the platform layer and its tests exist so far." >&2
  exit 1
fi
cd "$root/media"
exec "$exe" "$@"
