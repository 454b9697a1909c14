#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Synthesizer demo: the plug-in's --info table, then the demo phrase rendered
# through each of the eight factory programs into out/demo/, each WAV with its
# picture (waveforms and spectrogram) beside it.
set -euo pipefail
ROOT=${TW_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
BUILD=${TW_BUILD:-$ROOT/build}
TOOL=$BUILD/hosts/tanglewire-render/tanglewire-render
PHRASE=$ROOT/hosts/tanglewire-render/demo/phrase.mid
OUT=$ROOT/out/demo
mkdir -p "$OUT"

"$TOOL" --info
echo
for program in 0 1 2 3 4 5 6 7; do
  name=$("$TOOL" --info | sed -n "s/^  $program  *\"\(.*\)\".*/\1/p" | tail -n 1)
  slug=$(printf '%s' "$name" | tr -c 'A-Za-z0-9' '-' | tr -s '-' | sed 's/-$//')
  file=$OUT/synth-$program-$slug.wav
  printf 'program %d "%s": ' "$program" "$name"
  "$TOOL" "$PHRASE" -o "$file" --program "$program" --tail 3 \
    --plot "${file%.wav}.png"  # 32-bit float: loud programs are kept unclipped
done
echo
echo "files written:"
ls -l "$OUT"/synth-*.wav "$OUT"/synth-*.png
