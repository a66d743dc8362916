#!/usr/bin/env bash
# Installs what building and testing need, only where it is missing: Debian packages first,
# CRAN for what Debian lacks. Usage: tools/install-deps.sh [test|bench|fuzz|check|ports|arm64]...
set -euo pipefail

apt_updated=0
apt_install() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: missing Debian packages (need root): ${missing[*]}" >&2
    return 1
  fi
  if [ $apt_updated -eq 0 ]; then apt-get update -qq; apt_updated=1; fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

r_has() { Rscript -e "quit(status = !requireNamespace('$1', quietly = TRUE))" >/dev/null 2>&1; }

cran_install() {
  for p in "$@"; do
    r_has "$p" || Rscript -e "install.packages('$p', repos = 'https://cloud.r-project.org', quiet = TRUE)"
    r_has "$p" || { echo "install-deps: could not install R package $p" >&2; exit 1; }
  done
}

command -v R >/dev/null 2>&1 || apt_install r-base-dev
apt_install r-base-dev g++ make binutils

for what in "${@:-test}"; do
  case "$what" in
    test)
      apt_install r-cran-testthat python3-mpmath cmake libgtest-dev
      apt_install r-cran-circular r-cran-knitr r-cran-rmarkdown pandoc
      cran_install testthat circular
      ;;
    check)
      apt_install r-cran-testthat qpdf r-cran-circular r-cran-knitr r-cran-rmarkdown pandoc
      apt_install devscripts   # checkbashisms, for R CMD check's look at configure and cleanup
      ;;
    ports)
      # Cross compilers, qemu's user-mode emulator and GoogleTest's sources for tools/check-ports.sh.
      apt_install cmake googletest qemu-user g++-aarch64-linux-gnu g++-mingw-w64-x86-64
      ;;
    arm64)
      apt_install debootstrap qemu-user-static binfmt-support
      ;;
    bench)
      apt_install libgsl-dev libbenchmark-dev python3-mpmath python3-scipy
      apt_install r-cran-circular || true   # CRAN below when Debian lacks it
      apt_install linux-perf || true        # profiles only; bench/run.sh skips them without perf
      cran_install circular
      # The Stan reference of bench/R/lavm_fit_stan.R; r-cran-bh brings Boost as libboost-dev.
      apt_install r-cran-rstan r-cran-bh
      ;;
    fuzz)
      apt_install clang libclang-rt-14-dev cmake libgtest-dev valgrind
      ;;
    *) echo "install-deps: unknown group $what" >&2; exit 2 ;;
  esac
done
