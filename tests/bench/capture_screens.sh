#!/usr/bin/env bash
# The capture benchmark (first paint, drag redraw) on private X servers: one 3840x2160 screen at
# scale 1 and 2, and two monitors side by side at one scale and at mixed scales.
# Usage: tests/bench/capture_screens.sh [CAPTURE_BENCH]   (default build/release/tests/bench/...)
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
bench="${1:-$root/build/release/tests/bench/capture_bench}"
with_xvfb="$root/tests/support/with-xvfb.sh"
two_hd="PRIMARY:1920x1080+0+0 SECOND:1280x1024+1920+0"
two_uhd="PRIMARY:3840x2160+0+0 SECOND:3840x2160+3840+0"

run() {
  local size=$1 monitors=$2 scale=$3
  # shellcheck disable=SC2086  # the monitors are separate arguments
  "$with_xvfb" "$size" $monitors -- env QT_QPA_PLATFORM=xcb "$scale" \
    "$bench" --benchmark_counters_tabular=true --benchmark_color=false 2>&1 |
    grep -E '^BM_'
}

run 3840x2160 "" QT_SCALE_FACTOR=1
run 3840x2160 "" QT_SCALE_FACTOR=2
run 3200x1080 "$two_hd" QT_SCALE_FACTOR=1
run 3200x1080 "$two_hd" "QT_SCREEN_SCALE_FACTORS=PRIMARY=1;SECOND=2"
run 7680x2160 "$two_uhd" QT_SCALE_FACTOR=2
