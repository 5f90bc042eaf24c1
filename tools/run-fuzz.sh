#!/usr/bin/env bash
# Builds every libFuzzer target with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer (build-fuzz) and runs each for the given seconds
# (60 unless told), starting from its checked-in corpus:
#
#   tools/run-fuzz.sh [seconds] [target...]
#
# Targets are the names of build-fuzz/fuzz-targets.txt (all of them unless
# named). ORVEL_FUZZ_PARALLEL targets run at once (1 unless set);
# ORVEL_FUZZ_BUILD_JOBS is the build's --parallel (4 unless set). What a run
# finds stays in build-fuzz/fuzz-runs/<target>/: the new inputs in corpus/,
# a crashing, leaking or slow input as crash-*, leak-*, timeout-* or slow-unit-*,
# and the run's output in log. A clean run is one whose fuzzer exits 0 (no
# sanitizer report, no leak, no crash, no timeout); the script ends with one
# line per target (its executions and coverage) and fails when any run was not
# clean.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
seconds="${1:-60}"
shift || true
build="$root/build-fuzz"
runs="$build/fuzz-runs"
parallel="${ORVEL_FUZZ_PARALLEL:-1}"

export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DORVEL_FUZZ=ON -DORVEL_SANITIZE=ON \
    -DCMAKE_BUILD_TYPE=Debug -DORVEL_BUILD_TESTS=OFF -DORVEL_BUILD_BENCHMARKS=OFF
else
  cmake "$build" >/dev/null
fi
list="$build/fuzz-targets.txt"
if [ ! -f "$list" ]; then
  echo "run-fuzz: $build lists no fuzz targets (ORVEL_FUZZ needs clang)" >&2
  exit 1
fi
mapfile -t all < <(cut -d' ' -f1 "$list")
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")
for target in "${targets[@]}"; do
  if ! grep -q "^$target " "$list"; then
    echo "run-fuzz: no fuzz target $target (known: ${all[*]})" >&2
    exit 2
  fi
done
cmake --build "$build" --parallel "${ORVEL_FUZZ_BUILD_JOBS:-4}" --target "${targets[@]}"

# As the sanitized test run has them (tools/run-tests.sh), with libFuzzer's
# own leak check per input on top; a big allocation is a finding (-rss_limit_mb,
# -malloc_limit_mb), so null is never returned for one here.
export ASAN_OPTIONS="detect_leaks=1:intercept_tls_get_addr=0:detect_stack_use_after_return=0"
export LSAN_OPTIONS="suppressions=$root/tools/lsan-suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=0 SDL_AUDIODRIVER=dummy

# Runs one target; its summary line goes to <run>/summary.
run_target() {
  local target="$1" exe corpus run status
  exe="$(grep "^$target " "$list" | cut -d' ' -f2)"
  corpus="$(grep "^$target " "$list" | cut -d' ' -f3)"
  run="$runs/$target"
  mkdir -p "$run/corpus"
  status=0
  (cd "$run" && "$exe" -max_total_time="$seconds" -print_final_stats=1 -timeout=25 -rss_limit_mb=2560 \
     -malloc_limit_mb=1024 -artifact_prefix="$run/" corpus "$corpus") >"$run/log" 2>&1 || status=$?
  local executions coverage features
  executions="$(sed -n 's/^stat::number_of_executed_units: *//p' "$run/log" | tail -1)"
  coverage="$(grep -oE '(DONE|pulse|NEW|REDUCE|INITED) +cov: [0-9]+' "$run/log" | tail -1 | grep -oE '[0-9]+$' || true)"
  features="$(grep -oE ' ft: [0-9]+' "$run/log" | tail -1 | grep -oE '[0-9]+' || true)"
  local verdict="clean"
  if [ "$status" -ne 0 ]; then
    verdict="FINDING (exit $status): $(grep -m1 -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error|==[0-9]+== ERROR)' "$run/log" || echo "see log")"
  fi
  printf '%-24s %10s executions  cov %6s  ft %7s  %s\n' "$target" "${executions:-?}" "${coverage:-?}" \
    "${features:-?}" "$verdict" >"$run/summary"
  [ "$status" -eq 0 ]
}

echo "== fuzzing ${#targets[@]} targets for $seconds s each, $parallel at a time"
failed=0
running=0
for target in "${targets[@]}"; do
  rm -f "$runs/$target/summary"
  run_target "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done

echo "== results (build-fuzz/fuzz-runs/<target>/log)"
for target in "${targets[@]}"; do
  cat "$runs/$target/summary" 2>/dev/null || echo "$target: no result"
done
exit "$failed"
