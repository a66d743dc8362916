#!/usr/bin/env bash
# Host tests of the engine routine (and every other host/tests/test_*.cpp): once against the
# R-installed library, then under ThreadSanitizer and under AddressSanitizer with leak checking,
# each against a library built from the engine's R-free sources with the same sanitizer.
# Usage: host/run-tests.sh LIBDIR   (LIBDIR holds the installed Ormathic package)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lib=$(realpath -m "${1:?usage: host/run-tests.sh LIBDIR}")
so="$lib/Ormathic/libs/Ormathic.so"
[ -f "$so" ] || { echo "run-tests: no installed library at $so" >&2; exit 1; }
jobs=${ORMATHIC_HOST_JOBS:-2}

build() {  # build DIR [cmake options]
  local dir="$here/$1"
  shift
  mkdir -p "$dir"
  cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >"$dir/configure.log" 2>&1 ||
    { cat "$dir/configure.log" >&2; return 1; }
  cmake --build "$dir" -j "$jobs" >"$dir/build.log" 2>&1 || { cat "$dir/build.log" >&2; return 1; }
}

run() {  # run DIR LIBRARY: ctest, printing its closing lines
  echo "== host tests ($1) against $2"
  ORMATHIC_SO="$2" ctest --test-dir "$here/$1" --output-on-failure -j "$jobs"
}

# R's own rates of the von Mises PC priors, for test_pc_lambda_r.cpp: written afresh by the
# installed package on every run, so the two languages are compared, not a snapshot.
rates=$(mktemp)
trap 'rm -f "$rates"' EXIT
Rscript "$here/tests/write_pc_lambda_r.R" "$lib" "$rates"
export ORMATHIC_PC_LAMBDA_R="$rates"

status=0
build build && run build "$so" || status=1

# halt_on_error: a report is a failure even when the test's own checks pass.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
build build-tsan -DORMATHIC_SANITIZE=thread &&
  run build-tsan "$here/build-tsan/libormathic_engine.so" || status=1

export ASAN_OPTIONS="detect_leaks=1 halt_on_error=1 abort_on_error=0 strict_string_checks=1"
export LSAN_OPTIONS="report_objects=1"
build build-asan -DORMATHIC_SANITIZE=address &&
  run build-asan "$here/build-asan/libormathic_engine.so" || status=1

[ $status -eq 0 ] && echo "host tests: all passed" || echo "host tests: FAILED" >&2
exit $status
