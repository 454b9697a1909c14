#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Rewrites tests/golden/program-N.sha256 from the current build's renders
# (the same command the golden tests run, on the scalar path, which every
# other path must match), one fresh process per program.
# Usage: tools/update-golden.sh [BUILD_DIR]   (default: $TW_BUILD or ./build)
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${1:-${TW_BUILD:-$ROOT/build}}
TOOL=$BUILD/hosts/tanglewire-render/tanglewire-render
PLUGIN=$BUILD/plugin/tanglewire-vs.so
for f in "$TOOL" "$PLUGIN"; do
  [ -e "$f" ] || { echo "update-golden: $f not built (run ./run build)" >&2; exit 1; }
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for program in 0 1 2 3 4 5 6 7; do
  line=$(TW_SIMD_PATH=scalar "$TOOL" --plugin "$PLUGIN" "$ROOT/tests/golden/phrase.mid" -o "$out/p.wav" \
           --program "$program" --rate 44100 --block 64 --tail 1 --format float --sha256 --quiet)
  hash=${line#sha256 }
  name=$("$TOOL" --plugin "$PLUGIN" --info | sed -n "s/^  $program  *\"\(.*\)\".*/\1/p" | tail -n 1)
  printf '%s  program %d "%s", tests/golden/phrase.mid, 44100 Hz, block 64, tail 1 s\n' \
    "$hash" "$program" "$name" > "$ROOT/tests/golden/program-$program.sha256"
  echo "program $program ($name): $hash"
done
