#!/usr/bin/env bash
# Configures and builds one build folder.
#   tools/build.sh <build-dir> [extra cmake args...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$1"; shift

# One compiler cache for every checkout of the project on this machine: paths
# below the checkout root are hashed relative to it and the build folder is not
# hashed, so a fresh clone in another folder reuses what was compiled here. The
# size holds both configurations (normal and sanitizer) of the whole engine.
# The precompiled test header needs the two sloppiness settings.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-12G}"

generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$dir" "${generator[@]}" "$@"
else
  cmake -S "$root" -B "$dir" "$@" >/dev/null
fi
cmake --build "$dir" --parallel "$(nproc)"
