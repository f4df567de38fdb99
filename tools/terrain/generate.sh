#!/usr/bin/env bash
# Builds the terrain generator and writes media/map.x and media/terrain.png.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++20 -O2 -Wall -Wextra -o "$tmp/terrain" "$root/tools/terrain/terrain.cpp" $(pkg-config --cflags --libs libpng)
mkdir -p "$root/media"
"$tmp/terrain" "$root/media" "$@"
