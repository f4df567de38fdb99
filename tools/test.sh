#!/usr/bin/env bash
# Builds and runs the whole test suite. Usage: tools/test.sh [release|sanitize]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
kind="${1:-release}"
bash "$root/tools/build.sh" "$kind"
dir="$root/build"
[ "$kind" = sanitize ] && dir="$root/build-sanitize"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cd "$dir"
ctest --output-on-failure -j "${JOBS:-$(nproc)}" --timeout 600
