#!/usr/bin/env bash
# Runs the benchmarks against the local server, in the test suite's environment.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$root/build}

bash "$root/scripts/prepare.sh"
# shellcheck source=scripts/test-env.sh
source "$root/scripts/test-env.sh"

bench=$BUILD_DIR/bench
"$bench/bench_data_module" events 300
"$bench/bench_data_module" startup 20
for extra in "$bench"/bench_client_*; do
  [ -x "$extra" ] && "$extra"
done
