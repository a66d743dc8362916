#!/usr/bin/env bash
# The package under R for arm64: a Debian arm64 root made with debootstrap, run through
# qemu-user-static registered with binfmt_misc; the package is installed there from a copy of
# the working tree and its testthat suite run. Slow (everything is emulated) and needs root,
# network and about 1 GB; not part of CI.
# Usage: tools/check-arm64.sh [WORKDIR]   (default .build/arm64; the root is kept for reruns)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(realpath -m "${1:-$root/.build/arm64}")
target="$work/root"
suite=${ORMATHIC_ARM64_SUITE:-bookworm}
mirror=${ORMATHIC_ARM64_MIRROR:-http://deb.debian.org/debian}
fail() { echo "check-arm64: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "needs root (binfmt_misc, debootstrap, chroot)"
mkdir -p "$work"

if [ ! -e /proc/sys/fs/binfmt_misc/register ]; then
  mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
fi
[ -e /proc/sys/fs/binfmt_misc/qemu-aarch64 ] || update-binfmts --enable qemu-aarch64 ||
  update-binfmts --import qemu-aarch64 || true
[ -e /proc/sys/fs/binfmt_misc/qemu-aarch64 ] || fail "qemu-aarch64 is not registered with binfmt_misc"

if [ ! -x "$target/usr/bin/Rscript" ]; then
  echo "== check-arm64: debootstrap $suite arm64 into $target (long)"
  rm -rf "$target"
  debootstrap --arch=arm64 --variant=minbase --include=r-base-dev,r-cran-testthat \
    "$suite" "$target" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -30 "$work/debootstrap.log" >&2; fail "debootstrap failed"; }
fi

mountpoint -q "$target/proc" || mount -t proc proc "$target/proc"
trap 'umount "$target/proc" 2>/dev/null || true' EXIT
echo "== check-arm64: $(chroot "$target" uname -m), $(chroot "$target" Rscript -e 'cat(R.version.string)')"
rm -rf "$target/tmp/Ormathic" "$target/tmp/lib" && mkdir -p "$target/tmp/Ormathic" "$target/tmp/lib"
tar -C "$root" --exclude=./.git --exclude='./.lib*' --exclude=./.build --exclude='./host/build*' \
  --exclude='*.Rcheck' --exclude='./src/*.o' --exclude='./src/*.so' -cf - . | tar -C "$target/tmp/Ormathic" -xf -
chroot "$target" /bin/sh -c 'cd /tmp/Ormathic && R CMD INSTALL --no-test-load -l /tmp/lib . >/tmp/install.log 2>&1 ||
  { cat /tmp/install.log; exit 1; }; grep -E "^configure:" /tmp/install.log; Rscript tools/run-r-tests.R /tmp/lib'
echo "== check-arm64: passed"
