#!/usr/bin/env bash
# The item change on screen, one player (main's path) and two, and libVLC's own list player
# on the same files, in one run under a virtual display of its own. Args: changes (100).
set -euo pipefail
build=${BUILD_DIR:-$(cd "$(dirname "$0")/.." && pwd)/build}
changes=${1:-100}
exec 3< <(Xvfb -displayfd 1 -screen 0 1280x720x24 -nolisten tcp 2>/dev/null)
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null' EXIT
read -r display <&3
export DISPLAY=:$display QT_QPA_PLATFORM=xcb
export ORVIX_VLC_ARGS="--vout=xcb_x11 --aout=dummy --avcodec-hw=none --image-duration=1"
bench="$build/bench/bench_item_change"
ORVIX_ONE_PLAYER=1 "$bench" "$changes" 2>/dev/null | grep '^item change'
"$bench" "$changes" 2>/dev/null | grep '^item change'
"$bench" plain 73 2>/dev/null | grep '^plain'
