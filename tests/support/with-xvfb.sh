#!/usr/bin/env bash
# Runs a command on a private Xvfb server whose one screen is split into RandR monitors, the way
# X11 desktops set up several monitors on one root window.
# Usage: with-xvfb.sh SIZE [MONITOR...] -- COMMAND...
#   SIZE     the root window, WIDTHxHEIGHT
#   MONITOR  NAME:WIDTHxHEIGHT+X+Y; the first one is the primary. With none, the server's own
#            single screen.
# The command gets DISPLAY and VT_XVFB_MONITORS (the monitors, space-separated, as given). The
# server takes the first free display of VT_XVFB_DISPLAYS (numbers, default 200 to 299).
set -euo pipefail
size=$1
shift
monitors=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  monitors+=("$1")
  shift
done
[ $# -gt 1 ] || { echo "usage: with-xvfb.sh SIZE [MONITOR...] -- COMMAND..." >&2; exit 2; }
shift

work=$(mktemp -d)
xvfb=""
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
# -displayfd: the server writes its display number there once it is ready; -noreset: the
# monitors stay when the xrandr client disconnects.
for number in ${VT_XVFB_DISPLAYS:-$(seq 200 299)}; do
  [ -e "/tmp/.X$number-lock" ] && continue
  : >"$work/display"
  Xvfb ":$number" -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset \
    3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do
    { [ -s "$work/display" ] || ! kill -0 "$xvfb" 2>/dev/null; } && break
    sleep 0.05
  done
  [ -s "$work/display" ] && break
  kill "$xvfb" 2>/dev/null || true
  xvfb=""
done
[ -n "$xvfb" ] || { echo "with-xvfb: no display could be started" >&2; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"

# Physical sizes for 96 dots per inch; the primary monitor takes the server's output.
output=screen
for monitor in "${monitors[@]}"; do
  name=${monitor%%:*}
  geometry=${monitor#*:}
  width=${geometry%%x*}
  rest=${geometry#*x}
  height=${rest%%+*}
  offset=${rest#"$height"}
  xrandr --setmonitor "$name" \
    "$width/$((width * 254 / 960))x$height/$((height * 254 / 960))$offset" "$output" >/dev/null
  output=none
done
export VT_XVFB_MONITORS="${monitors[*]}"
"$@"
