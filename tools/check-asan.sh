#!/usr/bin/env bash
# The testthat suite against a copy of the package built with AddressSanitizer and
# UndefinedBehaviorSanitizer, then the host tests with their ASan/TSan variants. Fails on any
# report.
# Usage: tools/check-asan.sh [WORKDIR]   (default .build/asan; nothing outside it is touched)
#
# The sanitizer flags live in a private Makevars file handed to R CMD INSTALL through
# R_MAKEVARS_USER, so the normal build never sees them. R itself is not instrumented: the ASan
# runtime is preloaded so that it comes first, and leak detection stays off because R does not
# free its heap at exit.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(realpath -m "${1:-$root/.build/asan}")
lib="$work/lib"
mkdir -p "$work"
start=$SECONDS

runtime=$(g++ -print-file-name=libasan.so)
[ -e "$runtime" ] || { echo "check-asan: g++ has no libasan.so" >&2; exit 1; }

# Later makefiles override earlier ones, and R reads the user Makevars last: += keeps the
# package's own flags (visibility, export map) and adds the sanitizers. float-cast-overflow is
# not part of GCC's "undefined" group but is exactly the trap of turning a double setting or
# count into an int. -O1 keeps stack traces readable at tolerable speed.
sanitize="-fsanitize=address,undefined,float-cast-overflow"
cat >"$work/Makevars" <<EOF
CXX17FLAGS = -g -O1 -fno-omit-frame-pointer
PKG_CXXFLAGS += $sanitize -fno-sanitize-recover=all
PKG_LIBS += $sanitize
EOF
R_MAKEVARS_USER="$work/Makevars" "$root/tools/install-pkg.sh" "$lib"
# The build really is instrumented (a stale or unsanitized .so would make the run meaningless).
so="$lib/Ormathic/libs/Ormathic.so"
ldd "$so" | grep -q libasan || { echo "check-asan: $so is not linked against ASan" >&2; exit 1; }

log="$work/testthat.log"
status=0
(
  cd "$root"
  # Reports go to per-process files rather than stderr, so a report from a child process or
  # one swallowed by testthat's output capture still fails the run.
  export LD_PRELOAD="$runtime"
  export ASAN_OPTIONS="detect_leaks=0:halt_on_error=1:abort_on_error=1:detect_odr_violation=0:log_path=$work/report"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$work/report"
  rm -f "$work"/report.*
  Rscript tools/run-r-tests.R "$lib"
) >"$log" 2>&1 || status=$?
tail -n 3 "$log"

reports=$(cat "$work"/report.* 2>/dev/null | grep -cE 'ERROR: AddressSanitizer|runtime error:' || true)
if [ "$status" -ne 0 ] || [ "$reports" -ne 0 ]; then
  cat "$work"/report.* 2>/dev/null | head -n 80 >&2 || true
  echo "check-asan: testthat under ASan/UBSan failed (exit $status, $reports sanitizer reports; log $log)" >&2
  exit 1
fi
echo "check-asan: testthat under ASan/UBSan clean ($((SECONDS - start)) s)"

# The host tests build their own ASan and TSan variants of the engine library; reuse them. Their
# first, plain pass loads the R-installed library into an uninstrumented host, which the ASan
# build above cannot serve, so it gets a plain build of its own.
host_start=$SECONDS
"$root/tools/install-pkg.sh" "$work/lib-plain" >/dev/null
"$root/host/run-tests.sh" "$work/lib-plain"
echo "check-asan: host tests with ASan and TSan clean ($((SECONDS - host_start)) s)"
echo "check-asan: 0 reports, $((SECONDS - start)) s in all"
