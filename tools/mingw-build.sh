#!/usr/bin/env bash
# Builds the program for Windows with MinGW-w64, against that toolchain's own
# headers and import libraries (never the layer's). Every source of the
# program is compiled with warnings as errors; the executable is linked once
# the program entry exists. Output in build-mingw/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build-mingw"
cxx="${MINGW_CXX:-x86_64-w64-mingw32-g++}"
windres="${MINGW_WINDRES:-x86_64-w64-mingw32-windres}"
jobs="${JOBS:-$(nproc)}"

if ! command -v "$cxx" >/dev/null || ! command -v "$windres" >/dev/null; then
  bash "$root/tools/setup.sh"
fi

mkdir -p "$out/obj"
flags=(-std=c++20 -O2 -Wall -Wextra -Wpedantic -Wno-unused-parameter
       -Wno-missing-field-initializers -Werror -I"$root")

mapfile -t sources < <(cd "$root" && ls shell/*.cpp devices/*.cpp util/*.cpp scene/*.cpp \
  mesh/*.cpp text/*.cpp 2>/dev/null | sort)

compile() {
  local src="$1" obj="$2"
  shift 2
  "$cxx" "$@" -c "$src" -o "$obj"
}
export -f compile

objects=()
pids=()
for src in "${sources[@]}"; do
  obj="$out/obj/$(echo "$src" | tr '/' '_' | sed 's/\.cpp$/.o/')"
  objects+=("$obj")
  compile "$root/$src" "$obj" "${flags[@]}" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$jobs" ]; then
    wait "${pids[0]}"
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do wait "$pid"; done

"$windres" -I "$root/resources" "$root/resources/app.rc" -O coff -o "$out/obj/resources.o"
objects+=("$out/obj/resources.o")

if ! grep -qs -E '\bWinMain\b' "${sources[@]/#/$root/}"; then
  echo "mingw: ${#sources[@]} sources and the resources compiled; no program entry yet, not linked"
  exit 0
fi

"$cxx" -mwindows -static-libgcc -static-libstdc++ -o "$out/terrain.exe" "${objects[@]}" \
  -ld3d9 -ld3dx9 -ldxerr9 -lcomctl32 -lwinmm -lgdi32 -luser32 -ladvapi32
echo "mingw: built $out/terrain.exe"
