#!/usr/bin/env bash
# Builds and runs the whole test suite. Usage: tools/test.sh [release|sanitize|clang]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
kind="${1:-release}"
bash "$root/tools/build.sh" "$kind"
dir="$root/build"
[ "$kind" = sanitize ] && dir="$root/build-sanitize"
[ "$kind" = clang ] && dir="$root/build-clang"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# The end-to-end test of the program on a virtual display runs with the
# release build (skipped with a note when Xvfb or xdotool is missing).
if [ "$kind" = release ]; then cmake -S "$root" -B "$dir" -DE2E_TESTS=ON >/dev/null; fi
cd "$dir"
ctest --output-on-failure -j "${JOBS:-$(nproc)}" --timeout 600
