#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows builds of the instrument and of the render host, copied into
# out/windows/x64/ and out/windows/x86/ (the DLL goes into a host's VST
# folder; tanglewire-render.exe finds a tanglewire-vs.dll beside it).
set -euo pipefail
ROOT=${TW_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
for pair in 64:x64 32:x86; do
  bits=${pair%%:*} arch=${pair#*:}
  build=$ROOT/build-win$bits
  dest=$ROOT/out/windows/$arch
  for f in "$build/plugin/tanglewire-vs.dll" "$build/hosts/tanglewire-render/tanglewire-render.exe"; do
    [ -f "$f" ] || { echo "windows demo: $f is not built (./run build makes it)" >&2; exit 1; }
  done
  mkdir -p "$dest"
  # Without the debugging sections, which only the build folder needs.
  strip=$( [ "$bits" = 64 ] && echo x86_64 || echo i686 )-w64-mingw32-strip
  "$strip" -o "$dest/tanglewire-vs.dll" "$build/plugin/tanglewire-vs.dll"
  "$strip" -o "$dest/tanglewire-render.exe" "$build/hosts/tanglewire-render/tanglewire-render.exe"
  echo "Windows $bits-bit: $dest/tanglewire-vs.dll (and tanglewire-render.exe beside it)"
done
