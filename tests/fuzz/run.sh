#!/usr/bin/env bash
# Runs every fuzz target for a short time on its seed corpus, one target per core at a time.
# Usage: run.sh BUILD_DIR [SECONDS_PER_TARGET]
set -uo pipefail
build="$1"
seconds="${2:-20}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
results="$(mktemp -d)"
trap 'rm -rf "$results"' EXIT

# One target: its verdict (and, when it failed, the end of its log) in $results/<name>.
run_target() {
  local target=$1 name work seeds
  name="$(basename "$target")"
  work="$(mktemp -d)"
  seeds="$here/corpus/$name"
  [ -d "$seeds" ] || seeds=""
  if "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
       -artifact_prefix="$work/" "$work" $seeds >"$work/log" 2>&1; then
    echo "fuzz $name: ok ($(grep -c '' "$work/log") log lines)" >"$results/$name.ok"
  else
    { echo "fuzz $name: FAILED"; tail -n 40 "$work/log"; } >"$results/$name.failed"
  fi
  rm -rf "$work"
}

for target in "$build"/tests/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do wait -n; done
  run_target "$target" &
done
wait
cat "$results"/* 2>/dev/null
passed=$(find "$results" -name '*.ok' | wc -l)
failed=$(find "$results" -name '*.failed' | wc -l)
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
