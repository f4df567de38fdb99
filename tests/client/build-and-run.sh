#!/usr/bin/env bash
# Builds a client program against a build tree's pkg-config file (the
# README's recipe) and runs it. Usage: build-and-run.sh <build dir> <output dir> <source>
set -euo pipefail
export PKG_CONFIG_PATH="$1/pkgconfig"
mkdir -p "$2"
name="$(basename "$3" .cpp)"
g++ -std=c++20 -Wall -Werror "$3" $(pkg-config --cflags --libs winlin) -o "$2/$name"
"$2/$name"
