#!/usr/bin/env bash
# Prints every performance figure of the project: the Google Benchmark binaries, the capture
# benchmark on X servers with several monitors, the service benchmarks (latency, idle
# connections, peak memory) and the capture-to-clipboard latency on an X display.
# Usage: tests/bench/run-all.sh [BUILD_DIR]   (default build/release; builds what is missing)
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$root/build/release}"
cd "$root"
cmake --build "$build" >/dev/null || { echo "build failed"; exit 1; }

for bench in "$build"/tests/bench/*_bench; do
  [ -x "$bench" ] || continue
  echo "=== $(basename "$bench")"
  # Qt's offscreen platform warns about every grab and raise; those lines are not figures.
  "$bench" --benchmark_counters_tabular=true --benchmark_color=false 2>&1 |
    grep -vE '^\*\*\*|This plugin does not support|XDG_RUNTIME_DIR'
done

if command -v Xvfb >/dev/null && [ -x "$build/tests/bench/capture_bench" ]; then
  echo "=== capture on X servers with several monitors and scales"
  bash "$root/tests/bench/capture_screens.sh" "$build/tests/bench/capture_bench"
fi

echo "=== service recognition quality"
bash "$root/tests/bench/service/quality.sh" "$build"
echo "=== service under hostile clients"
/usr/bin/python3 "$root/tests/bench/service/idle_connections.py" "$build/service/veltrace-ocrd"
echo "=== service peak memory"
bash "$root/tests/bench/service/peak_memory.sh" "$build/service/veltrace-ocrd"
echo "=== service peak memory with crafted pictures"
/usr/bin/python3 "$root/tests/bench/service/hostile_pictures.py" "$build/service/veltrace-ocrd"
if command -v tesseract >/dev/null; then
  echo "=== service against the tesseract command line"
  bash "$root/tests/bench/service/bench.sh" "$build"
fi

if [ -n "${DISPLAY:-}" ] && [ -x "$build/src/app/veltrace" ]; then
  echo "=== capture to clipboard"
  port=$(grep -m1 '^VELTRACE_SERVICE_PORT:' "$build/CMakeCache.txt" | cut -d= -f2)
  /usr/bin/python3 "$root/tests/bench/capture_latency.py" --veltrace "$build/src/app/veltrace" \
    --ocrd "$build/service/veltrace-ocrd" --port "$port"
else
  echo "=== capture to clipboard: skipped (needs DISPLAY and the program)"
fi
