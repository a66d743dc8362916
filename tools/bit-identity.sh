#!/usr/bin/env bash
# Bit-identity of two builds: every registered routine, the bessel_i front end and the engine
# routine's commands, evaluated on one large fixed input set (tools/bit-identity.R,
# tools/bit-identity-engine.cpp) and compared case by case.
#
#   tools/bit-identity.sh build REV LIBDIR     install the package as of git revision REV
#   tools/bit-identity.sh run LIBDIR OUTDIR    evaluate the package installed in LIBDIR
#   tools/bit-identity.sh compare OUT_A OUT_B  per-routine verdict; exit 1 on any difference
#   tools/bit-identity.sh check BASE_OUT [LIBDIR]
#                                              run on LIBDIR (default .lib, as `make install`
#                                              leaves it) and compare with BASE_OUT
#
# The harness of the working tree evaluates both builds, so a baseline made with `build` + `run`
# and a later run see the same inputs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmd=${1:?usage: see the head of tools/bit-identity.sh}
shift

run() {  # run LIBDIR OUTDIR
  local lib out so
  lib=$(realpath "${1:?library}")
  out=$(realpath -m "${2:?output directory}")
  so="$lib/Ormathic/libs/Ormathic.so"
  [ -f "$so" ] || { echo "bit-identity: no installed library at $so" >&2; exit 1; }
  rm -rf "$out" && mkdir -p "$out/engine"
  "$(R CMD config CXX17)" $(R CMD config CXX17STD) -O2 -I"$root/host/include" \
    "$root/tools/bit-identity-engine.cpp" "$root/host/src/record.cpp" -ldl -o "$out/engine/driver"
  LD_LIBRARY_PATH="$(R RHOME)/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" ORMATHIC_SO="$so" \
    "$out/engine/driver" "$out/engine"
  Rscript "$root/tools/bit-identity.R" run "$lib" "$out"
}

case "$cmd" in
  build)
    rev=${1:?revision}
    lib=$(realpath -m "${2:?library directory}")
    src=$(mktemp -d)
    git -C "$root" archive "$rev" | tar -x -C "$src"
    "$src/tools/install-pkg.sh" "$lib"
    rm -rf "$src"
    ;;
  run) run "$@" ;;
  compare) Rscript "$root/tools/bit-identity.R" compare "${1:?}" "${2:?}" ;;
  check)
    base=${1:?baseline output directory}
    lib=${2:-$root/.lib}
    out=$(mktemp -d)
    run "$lib" "$out/new" >"$out/run.log" 2>&1 || { cat "$out/run.log" >&2; exit 1; }
    Rscript "$root/tools/bit-identity.R" compare "$base" "$out/new"
    ;;
  *) echo "bit-identity: unknown command $cmd" >&2; exit 2 ;;
esac
