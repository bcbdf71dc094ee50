#!/usr/bin/env bash
# Makes the corpus of real application screens that the quality benchmark scores per kind:
# Chromium showing pages this script writes, xterm with its default bitmap font and with an
# outline font, and GTK dialogs (zenity), each captured as the program would capture it, and cut
# selections (a line cut by the top or bottom edge) of some of them. The text is known because
# the script put it there: each NAME.png has NAME.txt beside it, the lines a reader should give
# in reading order (a cut line left out). Run again, it makes the same pictures.
# Usage: tests/bench/service/real_screens/make_corpus.sh OUT_DIR
# Needs Xvfb, xdotool and ImageMagick (scripts/packages.txt); installs chromium, xterm with its
# bitmap fonts and zenity when they are missing (they serve this corpus alone).
set -euo pipefail
out="$(mkdir -p "$1" && cd "$1" && pwd)"
work="$(mktemp -d)"
xvfb=""
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
corpus_packages=()
for package in chromium xterm xfonts-base zenity; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    corpus_packages+=("$package")
done
if [ ${#corpus_packages[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${corpus_packages[@]}"
fi
for tool in chromium xterm zenity Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "make_corpus: $tool is missing" >&2; exit 1; }
done

# ---- Chromium: pages of known lines, one block per line at a fixed line height --------------
# page NAME WIDTH HEIGHT CSS: the body's lines come from stdin, one a line; a line holding a tab
# is a row of a label (left) and a value (right-aligned). Every line is LINE px high from the top
# padding PAD, so that a cut can go through the middle of line k.
page() {
  local name="$1" width="$2" height="$3" css="$4"
  {
    echo "<!doctype html><meta charset=utf-8><style>"
    echo "html,body{margin:0} body{padding:${PAD}px 16px;font-family:'Noto Sans CJK SC',sans-serif}"
    echo "p{margin:0;height:${LINE}px;line-height:${LINE}px;white-space:pre;display:flex}"
    echo "p span:last-child{margin-left:auto} $css</style><body>"
    while IFS= read -r line; do
      if [[ "$line" == *$'\t'* ]]; then
        echo "<p><span>${line%%$'\t'*}</span><span>${line#*$'\t'}</span></p>"
        printf '%s %s\n' "${line%%$'\t'*}" "${line#*$'\t'}" >>"$out/$name.txt.tmp"
      else
        echo "<p>$(sed 's/&/\&amp;/g; s/</\&lt;/g; s/>/\&gt;/g' <<<"$line")</p>"
        [ -n "$line" ] && printf '%s\n' "$line" >>"$out/$name.txt.tmp"
      fi
    done
  } >"$work/$name.html"
  # Chromium's window is at least a few hundred pixels high: the page is drawn in a high one
  # and the capture cut to the size asked for.
  chromium --headless=new --no-sandbox --disable-gpu --hide-scrollbars \
    --force-device-scale-factor=1 --user-data-dir="$work/profile" \
    --window-size="$width,600" --screenshot="$work/$name.png" "file://$work/$name.html" \
    >/dev/null 2>&1
  convert "$work/$name.png" -crop "${width}x$height+0+0" +repage "$out/$name.png"
  mv "$out/$name.txt.tmp" "$out/$name.txt"
}
rm -f "$out"/*.txt.tmp

PAD=12 LINE=26 page chromium-prose-zh 760 200 'body{font-size:15px;color:#222}' <<'T'
屏幕取词工具会把选区里的文字放进剪贴板，方便粘贴到别处。
按下快捷键后拖出一个矩形，松开鼠标就开始识别。
识别结果显示在窗口下方，可以直接修改后再复制。
如果结果为空，请检查选区是否只包含图片而没有文字。
T
PAD=12 LINE=26 page chromium-prose-en 760 200 'body{font-size:15px;color:#222}' <<'T'
Press the shortcut, drag a rectangle and release the mouse button.
The recognised text appears below and is copied to the clipboard.
Settings are kept between sessions; the window remembers its size.
Small text reads best when the selection leaves a little margin.
T
PAD=10 LINE=22 page chromium-code 640 240 'body{font-family:"DejaVu Sans Mono",monospace;font-size:13px;color:#1e1e1e;background:#fafafa}' <<'T'
 1  def bucket_sizes(values, limit=1000):
 2      buckets = {}
 3      for value in values:
 4          key = min(value // 100, limit)
 5          buckets[key] = buckets.get(key, 0) + 1
 6      return sorted(buckets.items())
 7
 8  print(bucket_sizes([120, 250, 999, 2000]))
T
PAD=10 LINE=28 page chromium-table 560 190 'body{font-size:14px;color:#202020} p{border-bottom:1px solid #ddd}' <<'T'
名称	修改时间
report-2024.pdf	2024-05-17 09:42
会议记录.docx	2024-05-16 18:05
screenshot 12.png	昨天 21:30
budget.xlsx	3 天前
T
PAD=14 LINE=32 page chromium-settings 600 230 'body{font-size:14px;color:#e8eaed;background:#2b3a55} span:last-child{color:#8ab4f8}' <<'T'
界面语言	简体中文
字号	16
自动保存	每 10 分钟
Startup page	Last session
Download folder	~/Downloads
T
PAD=8 LINE=26 page chromium-menu 320 200 'body{font-size:13px;color:#111;background:#f3f3f3}' <<'T'
撤销	Ctrl+Z
重做	Ctrl+Y
剪切	Ctrl+X
Find in page	Ctrl+F
Print	Ctrl+P
替换	Ctrl+H
T
PAD=6 LINE=18 page chromium-small 520 90 'body{font-size:12px;color:#333}' <<'T'
Cookie settings apply to all pages of this site.
Offline copies will be kept for 2000 days.
已选择 100 项，共 3311 项
T
PAD=10 LINE=36 page chromium-large 700 130 'body{font-size:22px;color:#101010}' <<'T'
Welcome back, here is your summary
本周共处理 128 个请求
T
PAD=12 LINE=26 page chromium-dark 700 150 'body{font-size:15px;color:#d4d4d4;background:#1e1e1e}' <<'T'
Dark theme: light text on a near-black ground.
深色主题下的浅色文字同样需要准确识别。
Version 3.11 released on 2024-06-01 at 14:00.
T

# Cut selections: the picture cut through the middle of line K, at the top (the lines from K + 1
# on remain) or at the bottom (the lines before K remain).
cut() {  # cut SOURCE NAME top|bottom K PAD LINE
  local source="$1" name="$2" edge="$3" k="$4" pad="$5" line="$6" y
  y=$((pad + line * k + line / 2))
  if [ "$edge" = top ]; then
    convert "$out/$source.png" -crop "+0+$y" +repage "$out/$name.png"
    tail -n "+$((k + 2))" "$out/$source.txt" >"$out/$name.txt"
  else
    convert "$out/$source.png" -crop "x$y+0+0" +repage "$out/$name.png"
    head -n "$k" "$out/$source.txt" >"$out/$name.txt"
  fi
}
cut chromium-table cut-table-top top 0 10 28
cut chromium-prose-zh cut-prose-bottom bottom 3 12 26
cut chromium-small cut-digits-bottom bottom 2 6 18

# ---- X applications under Xvfb -------------------------------------------------------------
display=":$((400 + RANDOM % 200))"
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY="$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# Captures the window of process PID once it is drawn, as NAME.png.
capture() {  # capture PID NAME
  local window=""
  for _ in $(seq 100); do
    window="$(xdotool search --pid "$1" --onlyvisible 2>/dev/null | tail -1)" && [ -n "$window" ] && break
    sleep 0.1
  done
  sleep 1.5
  import -window "$window" "$out/$2.png"
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

terminal_text="$work/terminal.txt"
cat >"$terminal_text" <<'T'
$ ls -l build
total 3312
drwxr-xr-x 2 dev dev    4096 Jun  1 14:00 models
-rwxr-xr-x 1 dev dev  555896 Jun  1 14:02 veltrace-ocrd
$ grep -c error build.log
0
$ echo "all 100 tests passed"
all 100 tests passed
T
for font in bitmap outline; do
  args=(-geometry 64x9+0+0 -bg white -fg black)
  [ "$font" = outline ] && args+=(-fa "DejaVu Sans Mono" -fs 11)
  # The cursor hidden: it would stand on the line after the text.
  xterm "${args[@]}" -e sh -c "printf '\033[?25l'; cat '$terminal_text'; printf '\033[?25l'; sleep 60" &
  capture $! "xterm-$font"
  cp "$terminal_text" "$out/xterm-$font.txt"
done
# The bitmap terminal cut through its first line (font 'fixed': rows of 13 px, border 2 px).
convert "$out/xterm-bitmap.png" -crop "+0+$((2 + 6))" +repage "$out/cut-xterm-top.png"
tail -n +2 "$terminal_text" >"$out/cut-xterm-top.txt"

zenity --question --no-wrap --text="Replace the existing file report.pdf?
The file was changed 3 minutes ago." &
capture $! gtk-question
printf '%s\n' "Replace the existing file report.pdf?" "The file was changed 3 minutes ago." \
  "No Yes" >"$out/gtk-question.txt"
zenity --info --no-wrap --text="导出完成：共 42 页，已保存到文档文件夹。" &
capture $! gtk-info
printf '%s\n' "导出完成：共 42 页，已保存到文档文件夹。" "OK" >"$out/gtk-info.txt"

echo "make_corpus: $(ls "$out"/*.png | wc -l) pictures in $out"
