#!/usr/bin/env bash
# Builds the demo's host program (host/build/lavm_posterior).
set -euo pipefail
here=$(cd "$(dirname "$0")/../host" && pwd)
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build" --target lavm_posterior -j 2 >/dev/null
