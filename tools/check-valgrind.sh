#!/usr/bin/env bash
# The testthat suite under valgrind memcheck, against the package installed in LIBDIR.
# Fails when any memcheck error has a frame in our library; errors wholly inside R or the
# system libraries are counted and shown but do not fail the run (R is not ours to fix).
# Usage: tools/check-valgrind.sh LIBDIR [WORKDIR]   (default WORKDIR .build/valgrind)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
lib=$(realpath "${1:?library directory with Ormathic installed}")
work=$(realpath -m "${2:-$root/.build/valgrind}")
mkdir -p "$work"
rm -f "$work"/memcheck.*.log
start=$SECONDS

# No leak check: R keeps its heap until exit by design. Without origin tracking the run is
# about twice as fast; an error in our code is rerun by hand with --track-origins=yes.
vg="valgrind --tool=memcheck --leak-check=no --num-callers=40 --error-limit=no"
vg="$vg --log-file=$work/memcheck.%p.log"
[ -f "$root/tools/valgrind-r.supp" ] && vg="$vg --suppressions=$root/tools/valgrind-r.supp"

status=0
(
  cd "$root"
  R -d "$vg" --vanilla --no-echo -f tools/run-r-tests.R --args "$lib"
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
if [ "$status" -ne 0 ]; then
  echo "check-valgrind: the testthat run failed (exit $status; log $work/testthat.log)" >&2
  exit 1
fi
echo "check-valgrind: clean ($((SECONDS - start)) s)"
