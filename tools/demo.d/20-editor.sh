#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The editor's picture for the first program, drawn offscreen by the plug-in,
# and the picture of its right-click menu, drawn by the menu's test over
# stand-in musician settings.
set -euo pipefail
out="$TW_ROOT/out/demo/editor.png"
mkdir -p "$(dirname "$out")"
"$TW_BUILD/hosts/tanglewire-render/tanglewire-render" \
  --plugin "$TW_BUILD/plugin/tanglewire-vs.so" --editor-png "$out" --program 0
echo "editor picture: $out"
"$TW_BUILD/tests/editor/editor_window_test" --gtest_filter='MenuFixture.PictureOfTheOpenMenu' \
  >/dev/null
cp "$TW_BUILD/editor-png/editor-menu.png" "$TW_ROOT/out/demo/editor-menu.png"
echo "editor menu picture: $TW_ROOT/out/demo/editor-menu.png"
