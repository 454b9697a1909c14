#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The demo's index page, out/demo/index.html: the picture of each factory
# program's render with a link to its WAV, and the editor's picture.
set -euo pipefail
OUT=$TW_ROOT/out/demo
page=$OUT/index.html
html() { sed 's/&/\&amp;/g; s/</\&lt;/g; s/>/\&gt;/g; s/"/\&quot;/g' <<<"$1"; }
{
  cat <<'HTML'
<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>Tanglewire VS demo</title>
<style>body{font-family:sans-serif;margin:2em;max-width:1250px} img{max-width:100%;border:1px solid #ccc}
figure{margin:0 0 2.5em 0} figcaption{margin:.4em 0}</style></head><body>
<h1>Tanglewire VS: the demo phrase through the factory programs</h1>
<p>Each picture shows the left and right waveforms over a spectrogram of their mix
(logarithmic frequency, -120 to 0 dBFS). The WAV files are 32-bit float.</p>
HTML
  for wav in "$OUT"/synth-*.wav; do
    name=$(basename "$wav" .wav)
    [ -f "$OUT/$name.png" ] || { echo "40-index: $name.png is missing" >&2; exit 1; }
    program=${name#synth-}; program=${program%%-*}
    title=$(sed 's/^synth-[0-9]*-//; s/-/ /g' <<<"$name")
    printf '<figure><figcaption>program %s, "%s": <a href="%s.wav">%s.wav</a></figcaption>\n' \
      "$program" "$(html "$title")" "$name" "$name"
    printf '<img src="%s.png" width="1200" height="800" alt="waveforms and spectrogram of program %s"></figure>\n' \
      "$name" "$program"
  done
  if [ -f "$OUT/editor.png" ]; then
    echo '<h2>The editor</h2><figure><img src="editor.png" width="851" height="311" alt="the editor, program 0"></figure>'
  fi
  if [ -f "$OUT/editor-menu.png" ]; then
    echo '<figure><img src="editor-menu.png" width="851" height="311" alt="the editor with its right-click menu open"><figcaption>The right-click menu: the sustain pedal and the tuning.</figcaption></figure>'
  fi
  echo '</body></html>'
} >"$page"
echo "index page: $page ($(ls "$OUT"/synth-*.png | wc -l) render pictures)"
