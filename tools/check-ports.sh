#!/usr/bin/env bash
# The builds this machine can prove beyond its own x86-64/x87 one:
#   double-double  the package installed with ORMATHIC_FORCE_DOUBLE_DOUBLE: the whole testthat
#                  suite and the host tests against it;
#   aarch64        the R-free sources (bessel_i, the engine routine) and the host GoogleTest suite
#                  cross-compiled for arm64 (quad long double, a compiler that fuses multiply-adds
#                  unless told not to) and run under qemu's user-mode emulator; bessel_i's tests
#                  also against a forced double-double library there;
#   mingw          the R-free sources and stand-ins for the R routines cross-compiled for Windows
#                  and linked through src/Ormathic-win.def, as R's Windows build links; the DLL
#                  must export exactly the listed entry points.
# Usage: tools/check-ports.sh [double-double|aarch64|mingw]...   (default: all three)
# Work happens in .build/ports; nothing else is touched.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work="$root/.build/ports"
jobs=${ORMATHIC_HOST_JOBS:-2}
mkdir -p "$work"
src="$root/src"
engine_sources=("$src/engine_lavm.cpp" "$src/engine_links.cpp" "$src/engine_prior.cpp" "$src/chebyshev_tables.cpp")
r_free=("$src/bessel_i.cpp" "${engine_sources[@]}")
names() { awk -v format=names -f "$root/tools/exports.awk" "$src/routines.h"; }

say() { echo "== check-ports: $*"; }
fail() { echo "check-ports: $*" >&2; exit 1; }

# Flags as configure would choose them for COMPILER: R's defaults (-O2), contraction off when the
# compiler takes it.
cross_flags() {
  local cxx=$1 probe="$work/probe.cpp"
  echo 'double f(double a, double b, double c) { return a * b + c; }' >"$probe"
  local flags="-std=gnu++17 -O2 -fpic"
  if "$cxx" -Werror -ffp-contract=off -c "$probe" -o "$probe.o" >/dev/null 2>&1; then
    flags="$flags -ffp-contract=off"
  fi
  echo "$flags"
}

part_double_double() {
  local dir="$work/double-double"
  mkdir -p "$dir"
  say "double-double: install with ORMATHIC_FORCE_DOUBLE_DOUBLE"
  printf 'PKG_CPPFLAGS += -DORMATHIC_FORCE_DOUBLE_DOUBLE\n' >"$dir/Makevars"
  R_MAKEVARS_USER="$dir/Makevars" "$root/tools/install-pkg.sh" "$dir/lib"
  local so="$dir/lib/Ormathic/libs/Ormathic.so"
  # The build really took the double-double path: no long double function is imported.
  if nm -D --undefined-only "$so" | grep -Eq '\b(expl|logl|log1pl|lgammal(_r)?|hypotl|asinhl)\b'; then
    fail "$so still calls the long double functions"
  fi
  say "double-double: testthat suite"
  (cd "$root" && Rscript tools/run-r-tests.R "$dir/lib")
  say "double-double: host tests"
  cmake -S "$root/host" -B "$dir/host" -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$dir/host-configure.log" 2>&1 ||
    { cat "$dir/host-configure.log" >&2; return 1; }
  cmake --build "$dir/host" -j "$jobs" >"$dir/host-build.log" 2>&1 || { cat "$dir/host-build.log" >&2; return 1; }
  # R's rates from this build, for the test that holds them to the engine's.
  Rscript "$root/host/tests/write_pc_lambda_r.R" "$dir/lib" "$dir/pc_lambda_r.tsv"
  ORMATHIC_SO="$so" ORMATHIC_PC_LAMBDA_R="$dir/pc_lambda_r.tsv" \
    ctest --test-dir "$dir/host" --output-on-failure -j "$jobs"
  ORMATHIC_SO="$so" "$dir/host/ormathic_host_tests" --gtest_filter='BesselIAccuracy.*' | grep 'region'
}

part_aarch64() {
  local dir="$work/aarch64" cxx=aarch64-linux-gnu-g++ sysroot=/usr/aarch64-linux-gnu
  command -v "$cxx" >/dev/null || fail "$cxx missing (tools/install-deps.sh ports)"
  command -v qemu-aarch64 >/dev/null || fail "qemu-aarch64 missing (tools/install-deps.sh ports)"
  [ -d /usr/src/googletest ] || fail "GoogleTest sources missing (tools/install-deps.sh ports)"
  mkdir -p "$dir"
  local flags
  flags=$(cross_flags "$cxx")
  say "aarch64: $cxx $flags"

  if [ ! -f "$dir/gtest/lib/libgtest_main.a" ]; then
    say "aarch64: GoogleTest from /usr/src/googletest"
    cmake -S /usr/src/googletest -B "$dir/gtest-build" -DCMAKE_SYSTEM_NAME=Linux \
      -DCMAKE_SYSTEM_PROCESSOR=aarch64 -DCMAKE_CXX_COMPILER="$cxx" \
      -DCMAKE_C_COMPILER=aarch64-linux-gnu-gcc -DBUILD_GMOCK=OFF -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$dir/gtest" -DCMAKE_INSTALL_LIBDIR=lib >"$dir/gtest.log" 2>&1 &&
      cmake --build "$dir/gtest-build" -j "$jobs" >>"$dir/gtest.log" 2>&1 &&
      cmake --install "$dir/gtest-build" >>"$dir/gtest.log" 2>&1 || { cat "$dir/gtest.log" >&2; return 1; }
  fi

  awk -v format=gnu -f "$root/tools/exports.awk" "$src/routines.h" >"$dir/exports.map"
  local variant
  for variant in quad double-double; do
    local defs=""
    [ "$variant" = double-double ] && defs="-DORMATHIC_FORCE_DOUBLE_DOUBLE"
    # shellcheck disable=SC2086
    "$cxx" $flags $defs -fvisibility=hidden -shared -o "$dir/libormathic_$variant.so" \
      "${r_free[@]}" -Wl,--version-script="$dir/exports.map"
  done
  # No fused multiply-add in bessel_i: the contraction default of this compiler is overridden.
  local fused
  fused=$(aarch64-linux-gnu-objdump -d "$dir/libormathic_quad.so" | grep -Ec '\s(fmadd|fmsub|fnmadd|fnmsub)\s' || true)
  [ "$fused" -eq 0 ] || fail "aarch64 library contains $fused fused multiply-adds"
  local exported
  exported=$(aarch64-linux-gnu-nm -D --defined-only "$dir/libormathic_quad.so" | awk '{print $3}' | sort | tr '\n' ' ')
  [ "$exported" = "Ormat_cloglike_lavm bessel_i " ] || fail "aarch64 library exports: $exported"

  say "aarch64: host tests"
  local test_sources=("$root"/host/tests/test_*.cpp)
  # shellcheck disable=SC2086
  "$cxx" $flags -I"$src" -I"$root/host/include" -I"$dir/gtest/include" \
    -DORMATHIC_HOST_DATA_DIR="\"$root/host/data\"" -o "$dir/host_tests" "${test_sources[@]}" \
    "$root/host/src/record.cpp" "${engine_sources[@]}" \
    -L"$dir/gtest/lib" -lgtest_main -lgtest -lpthread -ldl
  ORMATHIC_SO="$dir/libormathic_quad.so" qemu-aarch64 -L "$sysroot" "$dir/host_tests" \
    --gtest_brief=1 --gtest_filter='-PcLambdaFromR.*' | tee "$dir/quad.log" | grep -E 'region|PASSED|FAILED|Failure' || true
  grep -q 'PASSED' "$dir/quad.log" && ! grep -q 'FAILED' "$dir/quad.log" || fail "aarch64 host tests failed"
  say "aarch64: bessel_i tests against the double-double library"
  ORMATHIC_SO="$dir/libormathic_double-double.so" qemu-aarch64 -L "$sysroot" "$dir/host_tests" \
    --gtest_brief=1 --gtest_filter='BesselI*' | tee "$dir/dd.log" | grep -E 'region|PASSED|FAILED|Failure' || true
  grep -q 'PASSED' "$dir/dd.log" && ! grep -q 'FAILED' "$dir/dd.log" || fail "aarch64 double-double tests failed"
}

part_mingw() {
  local dir="$work/mingw" cxx=x86_64-w64-mingw32-g++
  command -v "$cxx" >/dev/null || fail "$cxx missing (tools/install-deps.sh ports)"
  mkdir -p "$dir"
  local def="$src/Ormathic-win.def"
  cmp -s "$def" <(awk -v format=win -f "$root/tools/exports.awk" "$src/routines.h") ||
    fail "src/Ormathic-win.def is not what tools/exports.awk makes of src/routines.h"
  local flags
  flags=$(cross_flags "$cxx")
  flags=${flags/ -fpic/}
  say "mingw: $cxx $flags, linked through Ormathic-win.def"
  # As R's winshlib.mk: g++ -shared -static-libgcc -o pkg.dll pkg-win.def objects.
  # shellcheck disable=SC2086
  "$cxx" $flags -I"$root/tools/ports" -I"$src" -shared -static-libgcc -o "$dir/Ormathic.dll" "$def" \
    "${r_free[@]}" "$root/tools/ports/r_stubs.cpp"
  local exported expected
  exported=$(x86_64-w64-mingw32-objdump -p "$dir/Ormathic.dll" |
    awk '/\[Ordinal\/Name Pointer\] Table/ {t = 1; next} t && NF == 0 {t = 0} t {print $NF}' | sort)
  expected=$(names | sort)
  [ "$exported" = "$expected" ] || {
    diff <(echo "$expected") <(echo "$exported") >&2 || true
    fail "the DLL's exports differ from the list"
  }
  say "mingw: the DLL exports exactly the $(echo "$expected" | wc -l) listed entry points"
}

parts=("$@")
[ ${#parts[@]} -gt 0 ] || parts=(double-double aarch64 mingw)
for p in "${parts[@]}"; do
  case "$p" in
    double-double) part_double_double ;;
    aarch64) part_aarch64 ;;
    mingw) part_mingw ;;
    *) fail "unknown part $p" ;;
  esac
done
say "passed: ${parts[*]}"
