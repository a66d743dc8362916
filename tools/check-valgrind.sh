#!/usr/bin/env bash
# The testthat suite under valgrind memcheck, against the package installed in LIBDIR.
# Fails when any memcheck error has a frame in our library, or when R does not get through the
# suite; errors wholly inside R or the system libraries are counted but do not fail the run (R
# is not ours to fix).
# Usage: tools/check-valgrind.sh LIBDIR [WORKDIR]   (default WORKDIR .build/valgrind)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
lib=$(realpath "${1:?library directory with Ormathic installed}")
work=$(realpath -m "${2:-$root/.build/valgrind}")
mkdir -p "$work"
rm -f "$work"/memcheck.*.log
start=$SECONDS

# No leak check: R keeps its heap until exit by design. Without origin tracking the run is
# about twice as fast; an error in our code is rerun by hand with --track-origins=yes. R itself
# gives no memcheck errors here, so no suppressions are needed.
vg="valgrind --tool=memcheck --leak-check=no --num-callers=40 --error-limit=no"
vg="$vg --log-file=$work/memcheck.%p.log"

status=0
(
  cd "$root"
  # Every file runs, however many value failures valgrind's floating point causes.
  TESTTHAT_MAX_FAILS=Inf R -d "$vg" --vanilla --no-echo -f tools/run-r-tests.R --args "$lib"
) >"$work/testthat.log" 2>&1 || status=$?
tail -n 3 "$work/testthat.log"

# One memcheck error is a block of "==pid== " lines between blank ones; keep the blocks with a
# frame in our library: "(in .../Ormathic.so)" without debug information, "(vonmises.cpp:30)"
# with it.
files=$(cd "$root/src" && ls -- *.cpp *.h | sed 's/[.]/[.]/g' | paste -sd'|' -)
export OURS_RE="${VALGRIND_OURS_RE:-Ormathic[.]so|[(]($files):[0-9]+[)]}"
ours=$(cat "$work"/memcheck.*.log |
  awk '
    function judge() {
      if (blk ~ ENVIRON["OURS_RE"] && blk ~ /(Invalid|[Uu]ninitialised|Mismatched|overlap|fishy|Syscall param)/) { print blk; n++ }
      blk = ""
    }
    /^==[0-9]+== $/ { judge(); next }
    { blk = blk $0 "\n" }
    END { judge(); printf "%d\n", n > "/dev/stderr" }' 2>"$work/ours.count")
n_ours=$(cat "$work/ours.count")
n_all=$(cat "$work"/memcheck.*.log | grep -E '^==[0-9]+== ERROR SUMMARY' | awk '{ s += $4 } END { print s + 0 }')
echo "check-valgrind: $n_all memcheck errors in all processes, $n_ours with a frame in Ormathic"
if [ "$n_ours" -ne 0 ]; then
  printf '%s\n' "$ours" | head -n 120 >&2
  exit 1
fi
# Valgrind runs x87 code with 64-bit doubles instead of 80-bit long doubles, so tests that hold
# results to the last bits of the extended-precision paths (bessel_i, libm inside the priors)
# fail under it on values alone; the plain and ASan runs judge those. What must hold here is
# that the suite ran to its end: a crash or an abort leaves no summary line.
summary_line=$(grep -a '^testthat: ' "$work/testthat.log" || true)
if [ -z "$summary_line" ]; then
  echo "check-valgrind: the testthat run did not finish (exit $status; log $work/testthat.log)" >&2
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "check-valgrind: note: value failures under valgrind's emulated floating point, in:"
  grep -a -oE "^(Failure|Error) \('test-[a-z0-9-]+\.R" "$work/testthat.log" | sed 's/.*(.//' | sort | uniq -c
fi
echo "check-valgrind: clean ($((SECONDS - start)) s)"
