#!/usr/bin/env bash
# Runs every benchmark in one go on this machine and writes bench/RESULTS.md, bench/*.png and
# bench/lavm_fit.tsv.
# Usage: bench/run.sh R_LIB   (the library where Ormathic is installed; `make bench` passes it)
# BENCH_QUICK=1 shortens every timing (for trying the scripts, not for results).
set -euo pipefail
lib=$(realpath "${1:?R library with Ormathic installed}")
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
export R_LIBS="$lib${R_LIBS:+:$R_LIBS}"
export BENCH_OUT="$root/bench/out"
out="$BENCH_OUT"
rm -rf "$out" && mkdir -p "$out/build"
py=/usr/bin/python3
start=$(date +%s)
cut -d" " -f1-3 /proc/loadavg >"$out/load_start" 2>/dev/null || true
step() { echo "== $* ($(( $(date +%s) - start )) s)"; }

# R's own compiler and flags (-O2, no -march), as the package itself is built.
CXX=$(R CMD config CXX17)
CXXFLAGS="$(R CMD config CXX17FLAGS) $(R CMD config CXX17STD)"
rlibdir="$(R RHOME)/lib"

step "floors (.Call loops)"
cp bench/cpp/floors.cpp "$out/build/"
(cd "$out/build" && R CMD SHLIB -o ../floors.so floors.cpp >shlib.log 2>&1) || {
  cat "$out/build/shlib.log" >&2; exit 1; }

step "bessel_i beside GSL (Google Benchmark)"
$CXX $CXXFLAGS -Isrc -DORMATHIC_FORCE_DOUBLE_DOUBLE -Dbessel_i=bessel_i_dd -c src/bessel_i.cpp \
  -o "$out/build/bessel_i_dd.o"
$CXX $CXXFLAGS -Isrc bench/cpp/bench_bessel.cpp src/bessel_i.cpp "$out/build/bessel_i_dd.o" -o "$out/build/bench_bessel" \
  -lbenchmark -lgsl -lgslcblas -lpthread
"$out/build/bench_bessel" --benchmark_min_time=0.1 --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_out="$out/bessel_cpp.csv" \
  --benchmark_out_format=csv >"$out/bessel_cpp.txt" 2>&1

step "table search of pvm/qvm/rvm: branching (before) and masked (now), C++"
$CXX $CXXFLAGS -Isrc bench/cpp/bench_grid_search.cpp -o "$out/build/bench_grid_search" -lbenchmark -lpthread
"$out/build/bench_grid_search" --benchmark_min_time=0.1 --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_out="$out/grid_cpp.csv" \
  --benchmark_out_format=csv >"$out/grid_cpp.txt" 2>&1

step "engine command 3 through the host loader"
$CXX $CXXFLAGS -Ihost/include bench/cpp/bench_engine.cpp host/src/record.cpp \
  -o "$out/build/bench_engine" -lbenchmark -ldl -lpthread
ORMATHIC_SO="$lib/Ormathic/libs/Ormathic.so" LD_LIBRARY_PATH="$rlibdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
  "$out/build/bench_engine" --benchmark_min_time=0.2 --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_out="$out/engine_cpp.csv" \
  --benchmark_out_format=csv >"$out/engine_cpp.txt" 2>&1

step "speed in R (ours, peers, floors)"
Rscript bench/R/speed.R 2>&1 | tee "$out/speed.log"

step "accuracy: values, then scores against mpmath (and scipy)"
Rscript bench/R/accuracy_values.R 2>&1 | tail -1
$py bench/py/accuracy.py

step "test p-values: exact Rayleigh laws and simulated Kuiper/Watson nulls, beside circular"
Rscript bench/R/htests_pvalues.R 2>&1 | tail -1

step "profiles"
if command -v perf >/dev/null 2>&1; then
  for case in dvm pvm qvm bessel_B bessel_C; do
    perf record -q -F 999 -g -o "$out/perf-$case.data" Rscript bench/R/profile.R "$case" \
      >/dev/null 2>&1 || true
    perf report -q -i "$out/perf-$case.data" --stdio --no-children --sort dso,symbol \
      --percent-limit 1.5 -g none 2>/dev/null | grep -v '^$' | sed 's/[ -]*$//' | head -25 \
      >"$out/profile-$case.txt" || true
    rm -f "$out/perf-$case.data"
  done
else
  echo "perf not available: no profiles"
fi

Rscript bench/R/rprof.R

step "lavm_fit against long MCMC in Stan, calibration, speed (minutes)"
Rscript bench/R/lavm_fit_stan.R 2>&1 | tee "$out/lavm_fit.log"

step "report"
Rscript bench/R/report.R
step "done: bench/RESULTS.md"
