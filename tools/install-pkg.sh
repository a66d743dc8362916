#!/usr/bin/env bash
# Builds and installs the package into a private library, from a copy of the working tree so
# that several builds (or a build and an editor) never share object files.
# Usage: tools/install-pkg.sh LIBDIR [extra R CMD INSTALL args]
set -euo pipefail
lib=$(realpath -m "${1:?library directory}")
shift
root=$(cd "$(dirname "$0")/.." && pwd)
stage="$lib.build/Ormathic"
mkdir -p "$lib" "$stage"
rm -rf "$stage" && mkdir -p "$stage"
tar -C "$root" --exclude=./.git --exclude='./.lib*' --exclude=./.build --exclude='./host/build*' \
  --exclude='*.Rcheck' --exclude=./bench/out --exclude='./src/*.o' --exclude='./src/*.so' -cf - . |
  tar -C "$stage" -xf -
R CMD INSTALL --no-test-load --preclean -l "$lib" "$@" "$stage" >"$lib.build/install.log" 2>&1 || {
  cat "$lib.build/install.log" >&2
  exit 1
}
echo "installed Ormathic into $lib"
