#!/usr/bin/env bash
# Recognition quality of veltrace-ocrd on rendered screen content: accuracy, word spaces, empty
# answers, garbage lines and latency per group, BMP and JPEG as the program sends them, beside the
# tesseract command line when it is installed; then latency on a small region and a full screen,
# and the service's memory.
# Usage: tests/bench/service/quality.sh [BUILD_DIR] [--old OLD_VELTRACE_OCRD] [--rounds N]
#        [--group TEXT]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
build="$root/build/release"
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then build="$1"; shift; fi
binary="$build/tests/bench/ocr_quality"
[ -x "$binary" ] || { echo "quality: build the ocr_quality target first" >&2; exit 1; }
command -v tesseract >/dev/null ||
  echo "quality: no tesseract command line (apt-get install tesseract-ocr tesseract-ocr-chi-sim); its columns are left out"
exec "$binary" "$@"
