#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and runs with.
# Quiet and quick when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libgtk-3-dev libfreetype-dev libfontconfig-dev fonts-liberation fonts-dejavu-core
  zlib1g-dev libpng-dev libjpeg-dev
  xvfb xauth xdotool x11-utils x11-apps imagemagick icewm
  g++-mingw-w64-x86-64 mingw-w64-x86-64-dev
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q >/dev/null
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
