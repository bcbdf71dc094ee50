#!/bin/bash
# The check before every release: the release build on headless desktops (GNOME Shell), as
# tests/e2e/gnome_test.py describes. Run as root after `cmake --build --preset release`.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$PWD/build/release
port=$(sed -n 's/^VELTRACE_SERVICE_PORT:[A-Z]*=//p' "$build/CMakeCache.txt")
python=$(command -v /usr/bin/python3 || command -v python3)
exec "$python" tests/e2e/gnome_test.py --veltrace "$build/src/app/veltrace" \
  --ocrd "$build/service/veltrace-ocrd" --port "$port" \
  --show-picture "$build/tests/e2e/e2e_show_picture" "$@"
