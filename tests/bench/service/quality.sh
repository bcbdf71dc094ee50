#!/usr/bin/env bash
# Recognition quality of veltrace-ocrd on rendered screen content: accuracy, word spaces, empty
# answers, garbage lines and latency per group, BMP and JPEG as the program sends them, beside an
# older build (--old), a peer that runs the same models on ONNX Runtime (peer_reader.sh, installed
# on demand; left out with a note where npm is unavailable) and the tesseract command line when it
# is installed; then wall time, CPU time and accuracy on one word, a region, a 1920x1080 and a
# 3840x2160 screen, and the memory of each. The real application screens of
# real_screens/make_corpus.sh (made into BUILD_DIR/real-screens on the first run) are scored per
# kind beside the rendered groups.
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
# The real application screens, made once per build tree.
corpus="$build/real-screens"
if [ ! -f "$corpus/xterm-bitmap.png" ]; then
  bash "$root/tests/bench/service/real_screens/make_corpus.sh" "$corpus" >&2 ||
    echo "quality: no corpus of real application screens; its groups are left out" >&2
fi
corpus_args=()
[ -f "$corpus/xterm-bitmap.png" ] && corpus_args=(--corpus "$corpus")
exec "$binary" --peer "$root/tests/bench/service/peer_reader.sh" "${corpus_args[@]}" "$@"
