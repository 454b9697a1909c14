#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Says where the view and editor pictures of the test run are, for a person to look at.
echo "editor view pictures: $TW_BUILD/editor-png/ (editor: $TW_BUILD/editor-png/editor-program-0.png)"
menu="$TW_BUILD/editor-png/editor-menu.png"
[ -f "$menu" ] && echo "editor right-click menu: $menu (in a window: $TW_BUILD/editor-png/window/editor-menu-window.png)"
echo "sanitizer build pictures: $TW_BUILD_SAN/editor-png/"
for bits in 64 32; do
  dir="$TW_ROOT/build-win$bits/editor-png"
  [ -d "$dir" ] && echo "Windows $bits-bit pictures (GDI): $dir/ (editor: $dir/editor-program-0.png, menu: $dir/editor-menu.png, window: $dir/window/)"
done
exit 0
