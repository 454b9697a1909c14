#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows release from build-win64/ and build-win32/:
#   package-windows.sh VERSION OUTDIR
# writes OUTDIR/tanglewire-VERSION-windows-setup.exe (NSIS, both bitnesses)
# and OUTDIR/tanglewire-VERSION-win64.zip and -win32.zip (the same files laid
# out for copying by hand, with README.txt and LICENSE.txt), and prints
# their paths. The DLLs are stripped of their debugging sections.
set -euo pipefail
ROOT=${TW_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
version=${1:?usage: package-windows.sh VERSION OUTDIR}
out=${2:?usage: package-windows.sh VERSION OUTDIR}
say() { echo "package (Windows): $*" >&2; }
command -v makensis >/dev/null || { say "makensis is missing (./run setup installs nsis)"; exit 1; }
mkdir -p "$out"; out=$(cd "$out" && pwd)
stage=$(mktemp -d); trap 'rm -rf "$stage"' EXIT
crlf() { sed 's/\r$//; s/$/\r/' "$1" >"$2"; }

for bits in 64 32; do
  build=$ROOT/build-win$bits
  strip=$([ $bits = 64 ] && echo x86_64 || echo i686)-w64-mingw32-strip
  mkdir -p "$stage/win$bits"
  for f in plugin/tanglewire-vs.dll scalepeer/Tonalink.dll; do
    [ -f "$build/$f" ] || { say "$build/$f is not built (./run build makes it)"; exit 1; }
    "$strip" -o "$stage/win$bits/$(basename "$f")" "$build/$f"
  done
done
cp "$ROOT/scalepeer/scales.txt" "$stage/scales.txt"
crlf "$ROOT/LICENSE" "$stage/LICENSE.txt"

setup=$out/tanglewire-$version-windows-setup.exe
if ! makensis -V2 -NOCD "-DVERSION=$version" "-DSTAGE=$stage" "-DOUTFILE=$setup" \
     "$HERE/tanglewire.nsi" >"$stage/makensis.log" 2>&1; then
  say "makensis failed:"; tail -n 20 "$stage/makensis.log" >&2; exit 1
fi
echo "$setup"

# The archives: one folder named like the archive, files where they go.
for bits in 64 32; do
  name=tanglewire-$version-win$bits
  dir=$stage/zip/$name
  mkdir -p "$dir/VST2" "$dir/Gear/Generators"
  cp "$stage/win$bits/tanglewire-vs.dll" "$dir/VST2/"
  cp "$stage/win$bits/Tonalink.dll" "$stage/scales.txt" "$dir/Gear/Generators/"
  cp "$stage/LICENSE.txt" "$dir/"
  if [ $bits = 64 ]; then vstdir='C:\Program Files\Common Files\VST2'
  else vstdir='C:\Program Files (x86)\Common Files\VST2 (on 32-bit Windows: C:\Program Files\Common Files\VST2)'; fi
  sed -e "1{/SPDX-License-Identifier/d}" -e "s|@VERSION@|$version|g" -e "s|@BITS@|$bits|g" -e "s|@VSTDIR@|${vstdir//\\/\\\\}|g" \
    "$HERE/README.txt.in" >"$stage/readme.txt"
  crlf "$stage/readme.txt" "$dir/README.txt"
  rm -f "$out/$name.zip"
  (cd "$stage/zip" && find "$name" -type f | LC_ALL=C sort >"$stage/list" &&
   cmake -E tar cf "$out/$name.zip" --format=zip "--mtime=2000-01-01 00:00:00 UTC" --files-from="$stage/list")
  echo "$out/$name.zip"
done
