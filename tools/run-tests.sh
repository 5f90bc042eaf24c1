#!/usr/bin/env bash
# Installs the dependencies, checks the module boundaries, builds everything
# and runs every test: first the normal build, then the AddressSanitizer + UBSan + LeakSanitizer build
# (which leaves out the tests labelled "gc": a conservative collector
# cannot see pointers that the sanitizer keeps on its fake stacks).
# Ends with one line per phase and its time, and the compiler cache's figures.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
jobs="$(nproc)"

phases=()
phase_start=0
start_phase() { phase_start=$SECONDS; echo "== $1"; }
end_phase() { phases+=("$(printf '%-18s %4d s' "$1" $((SECONDS - phase_start)))"); }
report() {
  echo "== phase times"
  printf '%s\n' "${phases[@]}"
  # The size the build gives the cache (ORVEL_CCACHE_SIZE in CMakeLists.txt).
  if command -v ccache >/dev/null 2>&1; then echo "== compiler cache"; CCACHE_MAXSIZE=12G ccache -s; fi
}
trap report EXIT

start_phase "install"
tools/install-deps.sh
end_phase "install"

# Before anything is compiled: a module that reaches above itself fails here.
start_phase "module boundaries"
python3 tools/ModuleBoundaries/check-module-boundaries.py
end_phase "module boundaries"

start_phase "normal build"
tools/build.sh build -DORVEL_BUILD_BENCHMARKS=OFF
end_phase "normal build"

start_phase "normal tests"
(cd build && ctest --output-on-failure --parallel "$jobs" --timeout 300)
end_phase "normal tests"

start_phase "sanitizer build"
tools/build.sh build-asan -DORVEL_SANITIZE=ON -DORVEL_BUILD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Debug
end_phase "sanitizer build"

start_phase "sanitizer tests"
# intercept_tls_get_addr=0: the leak checker does not follow the dynamic
# thread-local blocks of libraries loaded at run time. Mesa's drivers are
# loaded and unloaded by the player, and the checker, reading a block of an
# unloaded one at exit, crashes now and then ("Tracer caught signal 11") on
# a busy machine. Our own code is linked in and keeps its thread-locals in
# the static block, which is still scanned.
export ASAN_OPTIONS="allocator_may_return_null=1:detect_leaks=1:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$root/tools/lsan-suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd build-asan && ctest --output-on-failure --parallel "$jobs" --timeout 600 -LE gc)
end_phase "sanitizer tests"
