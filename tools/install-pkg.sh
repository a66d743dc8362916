#!/usr/bin/env bash
# Builds and installs the package into a private library, from a copy of the working tree so
# that several builds (or a build and an editor) never share object files.
# Usage: tools/install-pkg.sh [--vignettes] LIBDIR [extra R CMD INSTALL args]
# Plain: R CMD INSTALL of the copy (quick; no vignette, as for the test suites). With
# --vignettes: R CMD build of the copy, which knits the vignette, then R CMD INSTALL of the
# tarball, so that vignette("ormathic") finds it (the path of make demo; the package is
# compiled twice, once for the build's own install).
set -euo pipefail
vignettes=0
if [ "${1:-}" = "--vignettes" ]; then
  vignettes=1
  shift
fi
lib=$(realpath -m "${1:?library directory}")
shift
root=$(cd "$(dirname "$0")/.." && pwd)
stage="$lib.build/Ormathic"
mkdir -p "$lib" "$stage"
rm -rf "$stage" && mkdir -p "$stage"
tar -C "$root" --exclude=./.git --exclude='./.lib*' --exclude=./.build --exclude='./host/build*' \
  --exclude='*.Rcheck' --exclude=./bench/out --exclude='./src/*.o' --exclude='./src/*.so' -cf - . |
  tar -C "$stage" -xf -
log="$lib.build/install.log"
if [ $vignettes -eq 1 ]; then
  rm -f "$lib.build"/Ormathic_*.tar.gz
  (cd "$lib.build" && R_LIBS="$lib${R_LIBS:+:$R_LIBS}" R CMD build --no-manual Ormathic) >"$log" 2>&1 || {
    cat "$log" >&2
    exit 1
  }
  src=$(ls "$lib.build"/Ormathic_*.tar.gz)
else
  src="$stage"
fi
R CMD INSTALL --no-test-load --preclean -l "$lib" "$@" "$src" >>"$log" 2>&1 || {
  cat "$log" >&2
  exit 1
}
echo "installed Ormathic into $lib$([ $vignettes -eq 1 ] && echo ' (with its vignette)')"
