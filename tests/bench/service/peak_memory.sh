#!/usr/bin/env bash
# Peak resident memory of veltrace-ocrd (VmHWM) while several clients send the largest picture
# it accepts (8192x8192 PNG with a few lines of text) at once, as RGB, RGBA and grey, and the time
# until all are answered. Give an older build and a newer one to compare them in the same run.
# Usage: tests/bench/service/peak_memory.sh [--clients N] [--threads N] BINARY [BINARY...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
clients=4
threads=2
while [ $# -gt 0 ]; do
  case "$1" in
    --clients) clients="$2"; shift 2 ;;
    --threads) threads="$2"; shift 2 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: $0 [--clients N] [--threads N] BINARY [BINARY...]" >&2; exit 2; }

work="$(mktemp -d)"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
bash "$root/scripts/make-certs.sh" "$work/certs" >/dev/null

# The pictures, written directly (ImageMagick's resource policy refuses pictures this large).
/usr/bin/python3 - "$work" <<'PY'
import struct, subprocess, sys, zlib
import numpy as np
work, side = sys.argv[1], 8192
lines = ["The largest picture the service accepts is 8192 pixels square",
         "识别屏幕上的文字并复制到剪贴板", "Peak memory with several clients at once"]
strips = []
for text in lines:
    ppm = subprocess.run(["convert", "-size", "1400x60", "xc:white", "-font", "Noto-Sans-CJK-SC",
                          "-pointsize", "32", "-fill", "black", "-annotate", "+10+44", text,
                          "-depth", "8", "ppm:-"], check=True, capture_output=True).stdout
    fields = ppm.split(maxsplit=4)
    width, height = int(fields[1]), int(fields[2])
    strips.append(np.frombuffer(fields[4][-width * height * 3:], np.uint8).reshape(height, width, 3))
for name, channels, colour_type in (("rgb", 3, 2), ("rgba", 4, 6), ("grey", 1, 0)):
    canvas = np.full((side, side, channels), 255, np.uint8)
    for i, strip in enumerate(strips):
        y, x = 300 + i * 2600, 200 + i * 2000
        h, w = strip.shape[:2]
        if channels == 1:
            canvas[y:y + h, x:x + w, 0] = strip.mean(axis=2).astype(np.uint8)
        else:
            canvas[y:y + h, x:x + w, :3] = strip
    rows = np.concatenate([np.zeros((side, 1), np.uint8), canvas.reshape(side, -1)], axis=1)
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    header = struct.pack(">IIBBBBB", side, side, 8, colour_type, 0, 0, 0)
    with open(f"{work}/{name}.png", "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                  chunk(b"IDAT", zlib.compress(rows.tobytes(), 6)) + chunk(b"IEND", b""))
PY
for name in rgb rgba grey; do
  { printf 'detect_direction=true&image='
    base64 -w0 "$work/$name.png" | sed 's/+/%2B/g; s/\//%2F/g; s/=/%3D/g'; } >"$work/$name.body"
done

curl_=(curl -s --cacert "$work/certs/ca.pem" -H 'Expect:')
now_ms() { echo $(($(date +%s%N) / 1000000)); }
for binary in "$@"; do
  echo "$binary ($clients clients at once, --threads $threads)"
  for name in rgb rgba grey; do
    "$binary" --port 0 --quiet --threads "$threads" --cert "$work/certs/server.pem" \
      --key "$work/certs/server.key" >"$work/service.out" 2>&1 &
    pid=$!
    for _ in $(seq 900); do
      grep -q '^listening on' "$work/service.out" || ! kill -0 "$pid" 2>/dev/null && break
      sleep 0.2
    done
    port="$(sed -n 's/^listening on https:\/\/127.0.0.1:\([0-9]*\)$/\1/p' "$work/service.out")"
    base="https://127.0.0.1:$port"
    token="$("${curl_[@]}" "$base/oauth/2.0/token?grant_type=client_credentials&client_id=Qm4TvLp8RxK2nHc7WsY3bJfA&client_secret=Zt5uNw2QeLr9Hk3VbP7mXc4JsD8yGa6F" |
      sed -n 's/.*"access_token":"\([^"]*\)".*/\1/p')"
    idle_kb="$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")"
    start="$(now_ms)"
    requests=()
    for i in $(seq "$clients"); do
      "${curl_[@]}" --data-binary @"$work/$name.body" -o "$work/answer$i" \
        "$base/rest/2.0/ocr/v1/accurate_basic?access_token=$token" &
      requests+=($!)
    done
    wait "${requests[@]}"
    elapsed="$(($(now_ms) - start))"
    peak_kb="$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")"
    answered="$(grep -l '"words_result_num":[1-9]' "$work"/answer* | wc -l)"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=""
    rm -f "$work"/answer*
    printf '  %-5s peak %5d MB (%d MB before), all answered in %6.1f s, %d of %d with text\n' \
      "$name" $((peak_kb / 1024)) $((idle_kb / 1024)) "$(echo "$elapsed / 1000" | bc -l)" \
      "$answered" "$clients"
  done
done
