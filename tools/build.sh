#!/usr/bin/env bash
# Configures and builds one build tree. Usage: tools/build.sh [release|sanitize|clang]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
kind="${1:-release}"
bash "$root/tools/setup.sh"
case "$kind" in
  release) dir="$root/build"; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  # The sanitizers' run is the clang build of the suite, so that CI builds and
  # tests with both compilers (gcc for the release run, clang here; clang's
  # UBSan also checks loaded enumeration values).
  sanitize) dir="$root/build-sanitize"
    flags=(-DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DBUILD_BENCHMARKS=OFF -DCMAKE_C_COMPILER=clang
           -DCMAKE_CXX_COMPILER=clang++) ;;
  clang) dir="$root/build-clang"
    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  *) echo "unknown build kind: $kind" >&2; exit 2 ;;
esac
jobs="${JOBS:-$(nproc)}"
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$root" -B "$dir" -G Ninja "${flags[@]}" >/dev/null
fi
cmake --build "$dir" -j "$jobs"
