#!/usr/bin/env bash
# Installs the dependencies, checks the module boundaries, builds everything
# and runs every test.
#
# The whole tree is built once, with AddressSanitizer, UndefinedBehaviorSanitizer
# and LeakSanitizer (build-asan), and every test runs there: the unit suites,
# the fuzz corpus replays, the collector's "gc" suites and the player's
# acceptance cases but those labelled "long". The normal build (build) then
# makes only the player and its bundles, and every acceptance case runs on that
# player: it is the one
# tools/run-player.sh starts, built with the optimiser the sanitizer build does
# not use.
#
# Ends with one line per phase with its wall and CPU time, the skipped cases,
# and the compiler cache's figures.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
jobs="$(nproc)"

# CI builds carry line tables only: a sanitizer report or a backtrace needs no
# more, and full debug information doubles what the compiler writes.
line_tables=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")

# The CPU seconds of every child process finished so far (user + system), in
# cpu_now. `times` must run in this shell (in a command substitution it would
# count the subshell's children), so the figure comes back in a variable.
cpu_file="$(mktemp)"
cpu_now=0
read_cpu() {
  times > "$cpu_file"
  cpu_now=$(awk 'NR == 2 {
    total = 0
    for (i = 1; i <= 2; i++) { split($i, part, "m"); sub("s", "", part[2]); total += part[1] * 60 + part[2] }
    printf "%d", total
  }' "$cpu_file")
}

phases=()
phase_start=0
phase_cpu=0
start_phase() { phase_start=$SECONDS; read_cpu; phase_cpu=$cpu_now; echo "== $1"; }
end_phase() {
  read_cpu
  phases+=("$(printf '%-18s %5d s wall %6d s CPU' "$1" $((SECONDS - phase_start)) $((cpu_now - phase_cpu)))")
}
test_logs=()
report() {
  echo "== phase times"
  printf '%s\n' "${phases[@]}"
  if [ ${#test_logs[@]} -gt 0 ]; then
    # CTest marks an entry "Skipped" when its cases skipped themselves (exit 77).
    echo "== skipped: $(cat "${test_logs[@]}" 2>/dev/null | grep -c '\*\*\*Skipped' || true) test entries"
    cat "${test_logs[@]}" 2>/dev/null | grep '\*\*\*Skipped' | sed -E 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+).*/  \1/' || true
  fi
  # The size the build gives the cache (ORVEL_CCACHE_SIZE in CMakeLists.txt).
  if command -v ccache >/dev/null 2>&1; then echo "== compiler cache"; CCACHE_MAXSIZE=12G ccache -s; fi
  rm -f "$cpu_file"
}
trap report EXIT

# Runs CTest in a build folder with the given selection, keeping its output.
# A fresh folder gets the entries' times of an earlier run
# (tools/ci-test-costs/<folder>.txt, CTest's own cost file), so CTest starts the
# longest first, as it does in a folder it has run before: on two cores a long
# entry started last would run alone at the end. An entry missing there (a new
# one) just starts after the known ones.
run_ctest() {
  local dir="$1"; shift
  local log="$dir/run-tests-ctest.log"
  local costs="$root/tools/ci-test-costs/$dir.txt"
  if [ -f "$costs" ] && [ ! -f "$dir/Testing/Temporary/CTestCostData.txt" ]; then
    mkdir -p "$dir/Testing/Temporary" && cp "$costs" "$dir/Testing/Temporary/CTestCostData.txt"
  fi
  test_logs+=("$log")
  (cd "$dir" && ctest --output-on-failure --parallel "$jobs" "$@") 2>&1 | tee "$log"
  return "${PIPESTATUS[0]}"
}

# Runs one phase; its times are kept whether it passes or fails.
run_phase() {
  local name="$1"; shift
  start_phase "$name"
  local status=0
  "$@" || status=$?
  end_phase "$name"
  return "$status"
}

run_phase "install" tools/install-deps.sh

# Before anything is compiled: a module that reaches above itself fails here.
run_phase "module boundaries" python3 tools/ModuleBoundaries/check-module-boundaries.py

run_phase "sanitizer build" \
  tools/build.sh build-asan -DORVEL_SANITIZE=ON -DORVEL_BUILD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Debug

# intercept_tls_get_addr=0: the leak checker does not follow the dynamic
# thread-local blocks of libraries loaded at run time. Mesa's drivers are
# loaded and unloaded by the player, and the checker, reading a block of an
# unloaded one at exit, crashes now and then ("Tracer caught signal 11") on
# a busy machine. Our own code is linked in and keeps its thread-locals in
# the static block, which is still scanned.
# detect_stack_use_after_return=0 (the default, said here because the "gc"
# suites depend on it): locals stay on the real stack, where the conservative
# collector scans for pointers, instead of moving to the sanitizer's fake
# stacks, which it does not know of.
export ASAN_OPTIONS="allocator_may_return_null=1:detect_leaks=1:intercept_tls_get_addr=0:detect_stack_use_after_return=0"
export LSAN_OPTIONS="suppressions=$root/tools/lsan-suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Cases labelled "long" (the game played for many seconds) run on the
# optimised player only, below.
run_phase "sanitizer tests" run_ctest build-asan --timeout 600 -LE long

run_phase "normal build" \
  tools/build.sh build -DORVEL_BUILD_BENCHMARKS=OFF "${line_tables[@]}" -- OrvelPlayer WriteGameData

run_phase "normal tests" run_ctest build --timeout 300 -L acceptance
