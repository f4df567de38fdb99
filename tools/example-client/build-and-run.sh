#!/usr/bin/env bash
# Builds the example client against a build tree's pkg-config file and runs it.
# Usage: build-and-run.sh <build dir> <output dir>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
export PKG_CONFIG_PATH="$1/pkgconfig"
mkdir -p "$2"
g++ -std=c++20 "$here/hello.cpp" $(pkg-config --cflags --libs winlin) -o "$2/hello"
"$2/hello" one two
