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
# The TV display: a call with the display alone and with 100 other listeners, and memory.
export ORVIX_VLC_ARGS=${ORVIX_VLC_ARGS:---vout=dummy --aout=dummy}
"$bench/bench_display_call" call 300 0
"$bench/bench_display_call" call 300 100
"$bench/bench_display_call" memory
# The TV display's content loop: item-to-item gap, and 10 minutes of looping.
"$bench/bench_display_content" gap 100
"$bench/bench_display_content" soak 10
# The chair: real input under X with a real picture; 10 minutes of idle/active cycles.
ORVIX_VLC_ARGS="--vout=xcb_x11 --aout=dummy --avcodec-hw=none" "$bench/bench_chair" latency 20
ORVIX_VLC_ARGS="--vout=xcb_x11 --aout=dummy --avcodec-hw=none" "$bench/bench_chair" memory 10
# A clinic's link: a silent minute, and an idle connection.
"$bench/bench_network" stall 60
"$bench/bench_network" idle 300
# The server's clinic checks: with and without them, in turns.
bash "$root/bench/clinic-checks.sh" 100 100 200
