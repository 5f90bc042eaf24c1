#!/usr/bin/env bash
# Configures and builds one build folder: everything, or the targets after "--".
#   tools/build.sh <build-dir> [extra cmake args...] [-- target...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$1"; shift

cmake_args=()
targets=()
while [ $# -gt 0 ]; do
  if [ "$1" = "--" ]; then shift; targets=("$@"); break; fi
  cmake_args+=("$1"); shift
done

generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$dir" "${generator[@]}" "${cmake_args[@]}"
else
  cmake -S "$root" -B "$dir" "${cmake_args[@]}" >/dev/null
fi
target_args=()
if [ ${#targets[@]} -gt 0 ]; then target_args=(--target "${targets[@]}"); fi
cmake --build "$dir" --parallel "$(nproc)" "${target_args[@]}"
