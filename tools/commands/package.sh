#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# ./run package: builds, then makes in out/package/
#   tanglewire_<version>_amd64.deb with CPack from the gcc build (system
#     layout: /usr, plug-in in /usr/lib/vst, the LV2 bundle in /usr/lib/lv2),
#     with man pages from the tools' --help and a changelog dated by the last
#     commit;
#   tanglewire-<version>-windows-setup.exe, tanglewire-<version>-win64.zip and
#     -win32.zip from build-win64/ and build-win32/ (packaging/windows/).
# The version is project()'s in CMakeLists.txt. Prints the files' paths.
set -euo pipefail
ROOT=${TW_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
BUILD=${TW_BUILD:-$ROOT/build}
say() { echo "package: $*" >&2; }
build_first=1
for a in "$@"; do
  case $a in
    --no-build) build_first=0 ;;  # the build in $TW_BUILD is already current
    *) say "unknown argument '$a' (usage: ./run package)"; exit 2 ;;
  esac
done
if [ $build_first = 1 ]; then
  (cd "$ROOT" && ./run build) >/dev/null || { say "the build failed (run ./run build to see why)"; exit 1; }
fi
cmake -S "$ROOT" -B "$BUILD" -DTW_INSTALL_VSTDIR=lib/vst -DTW_INSTALL_LV2DIR=lib/lv2 >/dev/null
version=$(cat "$BUILD/version.txt")
date=$(git -C "$ROOT" log -1 --format=%aD 2>/dev/null || date -R)
mkdir -p "$BUILD/debian"
cat <<TXT | gzip -n -9 >"$BUILD/debian/changelog.gz"
tanglewire ($version) unstable; urgency=medium

  * Package built from commit $(git -C "$ROOT" rev-parse --short HEAD 2>/dev/null || echo unknown).

 -- Tanglewire developers <dev@tanglewire-audio.example>  $date
TXT
cmake --build "$BUILD" --target tw_man_pages >/dev/null
rm -rf "$BUILD/package"
if ! (cd "$BUILD" && cpack -G DEB) >"$BUILD/cpack.log" 2>&1; then
  say "cpack failed: $(grep -m1 -i error "$BUILD/cpack.log" || tail -n 1 "$BUILD/cpack.log")"; exit 1
fi
deb=$BUILD/package/tanglewire_${version}_amd64.deb
[ -f "$deb" ] || { say "cpack made no $(basename "$deb")"; exit 1; }
mkdir -p "$ROOT/out/package"
cp "$deb" "$ROOT/out/package/"
echo "$ROOT/out/package/$(basename "$deb")"
bash "$ROOT/packaging/windows/package-windows.sh" "$version" "$ROOT/out/package"
