#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs every test:
# first the normal build, then the AddressSanitizer + UBSan build
# (which leaves out the tests labelled "gc": a conservative collector
# cannot see pointers that the sanitizer keeps on its fake stacks).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
tools/install-deps.sh
jobs="$(nproc)"

echo "== normal build"
tools/build.sh build
(cd build && ctest --output-on-failure --parallel "$jobs" --timeout 300)

echo "== sanitizer build (ASan + UBSan)"
tools/build.sh build-asan -DORVEL_SANITIZE=ON -DORVEL_BUILD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Debug
export ASAN_OPTIONS="allocator_may_return_null=1:detect_leaks=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd build-asan && ctest --output-on-failure --parallel "$jobs" --timeout 600 -LE gc)
