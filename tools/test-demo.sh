#!/usr/bin/env bash
# Runs the tour in its quick mode and checks what it promises: the three pictures written, the
# posterior mode of kappa from the engine routine within 20% of the true 4, and the summary of
# the lavm fit printed.
# Usage: tools/test-demo.sh LIBDIR
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
lib=$(realpath -m "${1:?library directory}")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cd "$root"
tools/build-host-demo.sh || { echo "demo: 0 passed, 1 failed"; exit 1; }
log=$(R_LIBS="$lib${R_LIBS:+:$R_LIBS}" ORMATHIC_TOUR_OUT="$out" Rscript demo/tour.R --quick 2>&1)
rc=$?
echo "$log"
passed=0
failed=0
check() {  # check LABEL CONDITION...
  local label=$1
  shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "demo check failed: $label"; fi
}
check "tour exits 0" test $rc -eq 0
check "lavm_fit summary printed" grep -q "^Hyperparameters:" <<<"$log"
for png in circular_densities.png pc_priors.png lavm_fit.png; do
  check "$png written" test -s "$out/$png"
done
mode=$(printf '%s\n' "$log" | sed -n 's/^posterior mode of kappa: //p')
check "posterior mode of kappa near 4 (got '${mode}')" \
  awk -v m="${mode:-nan}" 'BEGIN { exit !(m + 0 > 3.2 && m + 0 < 4.8) }'
echo "demo: $passed passed, $failed failed"
[ $failed -eq 0 ]
