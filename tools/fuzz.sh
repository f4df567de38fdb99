#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang, libFuzzer, ASan and UBSan
# (in build-fuzz/) and runs one of them, or all of them one after another.
#
#   tools/fuzz.sh TARGET [seconds]   one target (default 60 s)
#   tools/fuzz.sh all [seconds]      every target, that long each (FUZZ_PARALLEL at a
#                                    time, default the cores up to 4)
#   tools/fuzz.sh list               the targets' names
#
# Each run starts from the target's seeds (tests/fuzz/corpora.txt), its
# regression inputs (tests/fuzz/regressions/TARGET/, all run first) and the
# corpus kept from earlier runs (build-fuzz/corpus/TARGET/), with the
# target's dictionary. It fails on a crash, a sanitizer's report, a leak, an
# input that takes more than FUZZ_TIMEOUT seconds (default 30) or more than
# 2 GB. What failed is saved under build-fuzz/artifacts/TARGET/: add it to
# tests/fuzz/regressions/TARGET/ once fixed, so the normal suite replays it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
target="${1:?usage: tools/fuzz.sh TARGET|all|list [seconds]}"
seconds="${2:-60}"
dir="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
targets=$(sed -n 's/^set(FUZZ_TARGETS \(.*\))$/\1/p' "$root/tests/fuzz/CMakeLists.txt")
if [ "$target" = list ]; then echo "$targets" | tr ' ' '\n'; exit 0; fi
if [ "$target" != all ] && ! echo " $targets " | grep -q " $target "; then
  echo "unknown fuzz target: $target (tools/fuzz.sh list)" >&2
  exit 2
fi

bash "$root/tools/setup.sh"
if [ ! -f "$dir/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFUZZ=ON \
    -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=OFF >/dev/null
fi
# FUZZ_SKIP_BUILD=1: run what was built (several runs of one build at once).
if [ -n "${FUZZ_SKIP_BUILD:-}" ]; then
  :
elif [ "$target" = all ]; then
  cmake --build "$dir" -j "${JOBS:-$(nproc)}" --target fuzz_targets
else
  cmake --build "$dir" -j "${JOBS:-$(nproc)}" --target "fuzz_$target" fuzz_make_seeds
fi

export WINLIN_BACKEND=headless WINLIN_THREADS="${WINLIN_THREADS:-1}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# The seeds of one target in $dir/seeds/TARGET (made again on every run).
seeds() {
  local t="$1" out="$dir/seeds/$1"
  rm -rf "$out"
  mkdir -p "$out"
  local name pattern
  while read -r name pattern; do
    [ "$name" = "$t" ] || continue
    (cd "$root" && for f in $pattern; do [ -f "$f" ] && cp "$f" "$out/$(echo "$f" | tr '/' '_')"; done) || true
  done < <(grep -E '^[a-z_]+ ' "$root/tests/fuzz/corpora.txt")
  if [ "$t" = bytecode ]; then
    "$dir/tests/fuzz/fuzz_make_seeds" "$out" "$root"/tests/fuzz/seeds/assembler/* "$root"/tests/fuzz/seeds/hlsl/* >/dev/null
  fi
}

run() {
  local t="$1"
  seeds "$t"
  local corpus="$dir/corpus/$t" artifacts="$dir/artifacts/$t"
  mkdir -p "$corpus" "$artifacts"
  local inputs=("$corpus" "$dir/seeds/$t")
  [ -d "$root/tests/fuzz/regressions/$t" ] && inputs+=("$root/tests/fuzz/regressions/$t")
  echo "fuzz: $t for ${seconds} s" >&2
  # New inputs go to the first folder, the kept corpus.
  "$dir/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=2048 \
    -timeout="${FUZZ_TIMEOUT:-30}" -max_len="${FUZZ_MAX_LEN:-65536}" -dict="$root/tests/fuzz/dict/$t.dict" \
    -artifact_prefix="$artifacts/" -print_final_stats=1 ${FUZZ_FLAGS:-} "${inputs[@]}"
}

if [ "$target" = all ]; then
  # FUZZ_PARALLEL targets at a time (default: the cores, at most 4).
  parallel="${FUZZ_PARALLEL:-$(nproc)}"
  [ "$parallel" -gt 4 ] && parallel=4
  running=0
  for t in $targets; do
    if [ "$running" -ge "$parallel" ]; then wait -n || true; running=$(( running - 1 )); fi
    ( if run "$t" >"$dir/$t.log" 2>&1; then echo clean >"$dir/$t.result"; else echo FAILED >"$dir/$t.result"; fi ) &
    running=$(( running + 1 ))
  done
  wait
  failed=()
  for t in $targets; do
    result=$(cat "$dir/$t.result" 2>/dev/null || echo FAILED)
    [ "$result" = clean ] || failed+=("$t")
    echo "fuzz: $t: $(awk '/^stat::number_of_executed_units/ {print $2}' "$dir/$t.log") executions, $result ($dir/$t.log)"
  done
  if [ ${#failed[@]} -gt 0 ]; then
    for t in "${failed[@]}"; do echo "=== $t"; grep -E -A40 '^==[0-9]+==|runtime error|ERROR: libFuzzer' "$dir/$t.log" | head -80; done
    echo "fuzz: failed: ${failed[*]}" >&2
    exit 1
  fi
else
  run "$target"
fi
