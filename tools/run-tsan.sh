#!/usr/bin/env bash
# Builds the test executables with ThreadSanitizer in their own folder and runs
# every test suite that starts threads or shares state between threads (the
# CTest label "threads", given by each module's THREAD_TESTS). The collector's
# "gc" tests stay out: the conservative collector stops threads with signals
# behind the sanitizer's back. The first report ends the run (halt_on_error=1).
#   tools/run-tsan.sh [build-dir]      default: build-tsan beside the sources
# ORVEL_JOBS sets the build and test parallelism (default: the CPU count).
# Run it before landing work that adds threads.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$root/build-tsan}"
jobs="${ORVEL_JOBS:-$(nproc)}"
start=$SECONDS

generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$dir" "${generator[@]}" -DORVEL_SANITIZE_THREAD=ON \
    -DORVEL_BUILD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Debug
fi
# Only the executables that hold suites labelled "threads".
cmake --build "$dir" --target ThreadTests --parallel "$jobs"
build_time=$((SECONDS - start))

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tools/tsan-suppressions.txt"
# Suites that load scenes on the loading thread while scripts run have the
# collector stop a second thread. This sanitizer runtime holds back a signal
# that lands outside a blocking call and keeps the thread's saved signal mask
# in one slot; the collector's restart signal, handled inside that held-back
# suspend, overwrites it, the thread is left with every signal blocked and the
# next collection aborts ("Signals delivery fails constantly"). A heap that
# starts large leaves only the collections the engine asks for, and those
# alone did not meet the fault: six copies of such a suite at once on two
# cores ran clean 18 times in 18, against 5 in 12 with the default heap.
# The game bundle's suite loads every scene of the game and asks for about a
# hundred collections while the loading thread runs: it stays out.
collector_heavy_suites="^GameDataWriterTests\.GameBundleData$"
export GC_INITIAL_HEAP_SIZE="${GC_INITIAL_HEAP_SIZE:-268435456}"
status=0
(cd "$dir" && ctest --output-on-failure --parallel "$jobs" --timeout 900 -L threads -LE gc -E "$collector_heavy_suites") || status=$?
echo "== run-tsan: build ${build_time} s, tests $((SECONDS - start - build_time)) s"
exit "$status"
