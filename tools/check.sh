#!/usr/bin/env bash
# R CMD build (vignettes included) + R CMD check --as-cran (no network, no LaTeX here); fails
# unless the check ends with 0 errors, 0 warnings and 0 notes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work="${1:-$root/.build/check}"
rm -rf "$work" && mkdir -p "$work/src"
tar -C "$root" --exclude=./.git --exclude='./.lib*' --exclude=./.build --exclude='./host/build*' \
  --exclude='*.Rcheck' --exclude='./src/*.o' --exclude='./src/*.so' -cf - . | tar -C "$work/src" -xf -
cd "$work"
R CMD build --no-manual src >build.log 2>&1 || { cat build.log; exit 1; }
tarball=$(ls Ormathic_*.tar.gz)
export _R_CHECK_CRAN_INCOMING_=FALSE _R_CHECK_SYSTEM_CLOCK_=0 _R_CHECK_FORCE_SUGGESTS_=FALSE
R CMD check --as-cran --no-manual "$tarball" >check.log 2>&1 || true
cat check.log
status=$(grep -E '^Status:' check.log || true)
echo "check: $status"
case "$status" in
  "Status: OK") exit 0 ;;
  *) exit 1 ;;
esac
