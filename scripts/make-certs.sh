#!/usr/bin/env bash
# Creates the local service's CA and its server certificate for 127.0.0.1 and localhost with the
# program's own certificate code (veltrace-make-certs of the release build, else of another build
# in build/), exactly as the program makes them at its first start; a valid set is kept.
# Usage: make-certs.sh [DIR]   (default: the user's certificate folder, as the program uses it:
#                               $XDG_DATA_HOME/veltrace/certs, ~/.local/share/veltrace/certs)
# $VELTRACE_MAKE_CERTS names another veltrace-make-certs binary.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
data_home="${XDG_DATA_HOME:-}"
[[ "$data_home" == /* ]] || data_home="$HOME/.local/share"
dir="${1:-$data_home/veltrace/certs}"
tool="${VELTRACE_MAKE_CERTS:-$root/build/release/src/platform/certs/veltrace-make-certs}"
if [ ! -x "$tool" ] && [ -z "${VELTRACE_MAKE_CERTS:-}" ]; then
  for built in "$root"/build/*/src/platform/certs/veltrace-make-certs; do
    [ -x "$built" ] && tool=$built && break
  done
fi
if [ ! -x "$tool" ]; then
  echo "make-certs: $tool is not built (cmake --build --preset release --target veltrace-make-certs)" >&2
  exit 1
fi
"$tool" "$dir"
echo "make-certs: certificates ready in $dir"
