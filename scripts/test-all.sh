#!/usr/bin/env bash
# Builds and runs every test: the release build with unit, GUI, service and end-to-end tests,
# the core libraries under AddressSanitizer/UBSan, short fuzz runs, and, as root, the Debian
# package installed and used like a desktop application.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
# Qt and the user folders need $HOME; some CI environments start without it.
export HOME="${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}"
bash scripts/install-deps.sh
bash scripts/fetch-models.sh

status=0
timings=()
# Runs one stage and notes how long it took; the figures are printed at the end.
stage() {
  local name=$1 started=$SECONDS
  shift
  echo "=== $name"
  "$@" || status=1
  timings+=("$(printf '%-22s %5d s' "$name" $((SECONDS - started)))")
}
build() {
  cmake --preset "$1" >/dev/null && cmake --build --preset "$1" ${2:+--target "$2"}
}
# Tests that share the X display or a fixed port run one at a time (RUN_SERIAL); the rest run
# side by side, one per core.
run_tests() {
  ctest --preset "$1" --parallel "$(nproc)"
}

# GUI and end-to-end tests need an X server; start a private one when there is no display.
xvfb_pid=""
if [ -z "${DISPLAY:-}" ]; then
  display=":$((90 + RANDOM % 100))"
  Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY="$display"
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
fi
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true' EXIT

started=$SECONDS
stage "release: build" build release
stage "release: tests" run_tests release
stage "asan: build" build asan
stage "asan: tests" run_tests asan
if [ -f tests/fuzz/CMakeLists.txt ]; then
  stage "fuzz: build" build fuzz fuzz_all
  stage "fuzz: short runs" bash tests/fuzz/run.sh build/fuzz "${FUZZ_SECONDS:-20}"
fi
# The package is made from the release build.
stage "package" bash scripts/test-package.sh
echo "=== time per stage"
printf '%s\n' "${timings[@]}"
echo "all stages: $((SECONDS - started)) s"
exit $status
