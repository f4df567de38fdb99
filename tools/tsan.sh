#!/usr/bin/env bash
# The device's worker pool under ThreadSanitizer: builds the device's tests
# and the cover-map benchmark with clang and -fsanitize=thread (build-tsan/)
# and runs them on several worker threads. Fails on any race report.
#
#   tools/tsan.sh            device tests, then a short cover-map computation
#   COVER_MAP_STEPS=511 tools/tsan.sh   the whole cover-map workload (slow)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${TSAN_BUILD_DIR:-$root/build-tsan}"
bash "$root/tools/setup.sh"
if [ ! -f "$dir/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTSAN=ON >/dev/null
fi
tests=(d3d9_tests d3d9_raster_tests d3d9_shader_tests)
cmake --build "$dir" -j "${JOBS:-$(nproc)}" --target "${tests[@]}" d3d9_cover_map_bench
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"
export WINLIN_BACKEND=headless WINLIN_THREADS="${WINLIN_THREADS:-4}"
for t in "${tests[@]}"; do
  exe=$(find "$dir/tests" -name "$t" -type f -perm -u+x | head -1)
  echo "tsan: $t" >&2
  "$exe" --gtest_brief=1
done
echo "tsan: cover maps, ${COVER_MAP_STEPS:=16} steps per direction" >&2
COVER_MAP_STEPS="$COVER_MAP_STEPS" "$dir/bench/d3d9/d3d9_cover_map_bench" --benchmark_filter='CoverMapDevice/2/' \
  >/dev/null
echo "tsan: no race reported"
