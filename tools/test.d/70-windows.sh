#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Windows tests under wine, 64- and 32-bit: each build folder's ctest, with
# wine as the cross-compiling emulator in the build's own headless prefix.
# Each bitness's run has one persistent wineserver for its prefix, started
# before the first program and ended after the last (also when the run fails
# or is interrupted: tools/wine/server.sh), so no test meets a server that is
# starting or exiting. A failing test is never run again.
set -euo pipefail
. "$ROOT/tools/wine/server.sh"
# The X11-driver prefix of the editor window tests, shared by both bitnesses
# (the tests would make it at their first run, inside their time limit).
# Those tests run one program each on a display of their own and end the
# prefix's server themselves, under a lock.
bash "$ROOT/tools/wine/prefix.sh" "$TW_BUILD/wine-prefix-x11" x11 \
  || { echo "windows: the X11-driver wine prefix could not be made" >&2; exit 1; }
for bits in 64 32; do
  dir="$ROOT/build-win$bits"
  [ -f "$dir/CTestTestfile.cmake" ] || { echo "windows $bits-bit: $dir is not built (./run build makes it)" >&2; exit 1; }
  bash "$ROOT/tools/wine/prefix.sh" "$dir/wine-prefix" \
    || { echo "windows $bits-bit: the wine prefix could not be made" >&2; exit 1; }
  wine_server_start "$dir/wine-prefix" || { echo "windows $bits-bit: no wineserver for the prefix" >&2; exit 1; }
  # One program through wine first, so a wine that cannot start programs is
  # named as such rather than as a hundred failed tests.
  tool="$dir/hosts/tanglewire-render/tanglewire-render.exe"
  [ -f "$tool" ] || { echo "windows $bits-bit: $tool is not built (./run build makes it)" >&2; exit 1; }
  if ! out=$(timeout 120 "$dir/wine-run.sh" "$tool" --help 2>&1 >/dev/null); then
    echo "windows $bits-bit: wine could not run tanglewire-render.exe: $(printf '%s' "$out" | tail -n 1)" >&2
    exit 1
  fi
  log "unit tests (Windows $bits-bit, under wine)"
  rc=0
  (cd "$dir" && ctest --output-on-failure -j "$JOBS" --timeout 600) || rc=$?
  wine_server_stop "$dir/wine-prefix"
  [ $rc -eq 0 ] || { echo "windows $bits-bit: unit tests under wine failed" >&2; exit 1; }
done
