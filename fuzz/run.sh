#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) straight from the library's R-free
# sources and runs each for FUZZ_SECONDS (default 60). A crash, a sanitizer report, a failed
# property check or an input running longer than 10 s fails the run; the input that did it is
# left in WORK/artifacts. Usage: fuzz/run.sh [TARGET...]   (default: all targets)
# Environment: FUZZ_SECONDS, FUZZ_WORK (default .build/fuzz), CLANGXX (default clang++).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(realpath -m "${FUZZ_WORK:-$root/.build/fuzz}")
secs=${FUZZ_SECONDS:-60}
cxx=${CLANGXX:-clang++}
src="$root/src"
mkdir -p "$work/artifacts"

sources() {
  case "$1" in
    bessel_i) echo "$src/bessel_i.cpp" ;;
    engine_lavm) echo "$src/engine_lavm.cpp $src/engine_links.cpp $src/engine_prior.cpp $src/chebyshev_tables.cpp $root/host/src/record.cpp" ;;
    grid_interp) echo "" ;;  # header only
    vm_exact) echo "$src/vm_exact.cpp $src/chebyshev_tables.cpp $src/engine_links.cpp" ;;
    *) echo "fuzz: unknown target $1" >&2; return 1 ;;
  esac
}

# -O1 keeps the targets fast enough for many runs a second and the traces readable. UBSan
# aborts on the first report so that libFuzzer saves the input.
flags=(-std=c++17 -g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined
       -fno-sanitize-recover=undefined -I"$src" -I"$root/host/include")

targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(bessel_i engine_lavm grid_interp vm_exact)
status=0
summary=""
for t in "${targets[@]}"; do
  # shellcheck disable=SC2046 # the source list is split on purpose
  "$cxx" "${flags[@]}" "$root/fuzz/${t}_fuzz.cpp" $(sources "$t") -o "$work/$t" 2>"$work/$t.build.log" ||
    { cat "$work/$t.build.log" >&2; exit 1; }
  # New inputs go to the working corpus; the seeds in the repository are only read.
  mkdir -p "$work/corpus/$t"
  log="$work/$t.log"
  rc=0
  "$work/$t" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/$t-" "$work/corpus/$t" "$root/fuzz/corpus/$t" >"$log" 2>&1 || rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  line=$(printf '%-12s %10s executions in %s s, corpus %s inputs' "$t" "${runs:-?}" "$secs" \
    "$(ls "$work/corpus/$t" | wc -l)")
  if [ $rc -ne 0 ]; then
    grep -E -m 20 'ERROR|runtime error|Ormat_|bessel_i\(|grid_interp\(|Test unit written|SUMMARY' "$log" >&2 || true
    line="$line  FAILED (log $log)"
    status=1
  fi
  echo "fuzz: $line"
  summary="$summary$line"$'\n'
done
printf '%s' "$summary" >"$work/summary.txt"
[ $status -eq 0 ] && echo "fuzz: all targets clean" || echo "fuzz: FAILED" >&2
exit $status
