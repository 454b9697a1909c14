#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The editor's picture for the first program, drawn offscreen by the plug-in.
set -euo pipefail
out="$TW_ROOT/out/demo/editor.png"
mkdir -p "$(dirname "$out")"
"$TW_BUILD/hosts/tanglewire-render/tanglewire-render" \
  --plugin "$TW_BUILD/plugin/tanglewire-vs.so" --editor-png "$out" --program 0
echo "editor picture: $out"
