#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# ./run package: every file is named with the project's version; the .deb
# passes lintian without errors; unpacked into a scratch root (dpkg -x) every
# file is where the package lists it and the tools run from there and tell
# that version; as root it is also installed with dpkg -i, run from /usr/bin
# and removed again (only when no package of that name is installed). The
# Windows archives hold the files where they go, with README.txt and the
# licence (the installer itself is tested by 75-windows-installer.sh).
set -euo pipefail
fail() { echo "FAIL: $*"; exit 1; }
made=$(bash "$TW_ROOT/tools/commands/package.sh" --no-build)
version=$(cat "$TW_BUILD/version.txt")
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "version '$version' from project()"
out=$TW_ROOT/out/package
expected="$out/tanglewire_${version}_amd64.deb
$out/tanglewire-$version-windows-setup.exe
$out/tanglewire-$version-win64.zip
$out/tanglewire-$version-win32.zip"
[ "$made" = "$expected" ] || fail "./run package made $(echo $made), not $(echo $expected)"
for f in $made; do [ -s "$f" ] || fail "package: $f is missing or empty"; done
deb=$out/tanglewire_${version}_amd64.deb
name=$(basename "$deb")
file -b "$out/tanglewire-$version-windows-setup.exe" | grep -q "^PE32 executable (GUI).*Nullsoft" ||
  fail "the setup is not an NSIS installer: $(file -b "$out/tanglewire-$version-windows-setup.exe")"
for bits in 64 32; do
  zip=$out/tanglewire-$version-win$bits.zip
  listing=$(python3 -m zipfile -l "$zip" | awk 'NR > 1 {print $1}' | LC_ALL=C sort | tr '\n' ' ')
  want="tanglewire-$version-win$bits/Gear/Generators/Tonalink.dll tanglewire-$version-win$bits/Gear/Generators/scales.txt tanglewire-$version-win$bits/LICENSE.txt tanglewire-$version-win$bits/README.txt tanglewire-$version-win$bits/VST2/tanglewire-vs.dll "
  [ "$listing" = "$want" ] || fail "$(basename "$zip") holds $listing"
  readme=$(python3 -c 'import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]).decode())' "$zip" "tanglewire-$version-win$bits/README.txt")
  grep -q "Tanglewire $version for $bits-bit Windows" <<<"$readme" || fail "$(basename "$zip"): README.txt names no version or bitness"
  python3 -c 'import sys, zipfile; sys.exit(b"GNU GENERAL PUBLIC LICENSE" not in zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))' \
    "$zip" "tanglewire-$version-win$bits/LICENSE.txt" || fail "$(basename "$zip"): LICENSE.txt is not the licence"
done
echo "PASS: ./run package: the .deb, the Windows installer and both archives, named with version $version; the archives hold the files where they go, README.txt and LICENSE.txt"

command -v lintian >/dev/null || fail "lintian is not installed (./run setup)"
report=$(lintian "$deb" 2>/dev/null || true)
errors=$(grep '^E:' <<<"$report" || true)
[ -z "$errors" ] || fail "lintian errors: $errors"
echo "PASS: $name: lintian reports no error ($(grep -c '^W:' <<<"$report" || true) warnings)"

root=$(mktemp -d)
installed=0
cleanup() {
  rm -rf "$root"
  if [ $installed = 1 ]; then dpkg -r tanglewire >/dev/null 2>&1 || echo "could not remove the test's tanglewire package" >&2; fi
}
trap cleanup EXIT
dpkg -x "$deb" "$root"
listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sed 's|^\./||' | sort)
for f in $listed; do [ -f "$root/$f" ] || fail "dpkg -x: $f listed but not unpacked"; done
for f in usr/lib/vst/tanglewire-vs.so usr/lib/lv2/tanglewire.lv2/manifest.ttl \
         usr/lib/lv2/tanglewire.lv2/tanglewire.so usr/lib/lv2/tanglewire.lv2/tanglewire_ui.so \
         usr/bin/tanglewire-render usr/bin/tonalink-host \
         usr/lib/tanglewire/Tonalink.so usr/lib/tanglewire/gear/generators/scales.txt \
         usr/share/man/man1/tanglewire-render.1.gz usr/share/man/man1/tonalink-host.1.gz \
         usr/share/doc/tanglewire/copyright usr/share/doc/tanglewire/changelog.gz; do
  grep -qx "$f" <<<"$listed" || fail "the package has no $f"
done
info=$("$root/usr/bin/tanglewire-render" --info) || fail "unpacked tanglewire-render --info failed"
grep -q "library  *$root/usr/bin/../lib/vst/tanglewire-vs.so" <<<"$info" || fail "unpacked tanglewire-render did not load the unpacked plug-in"
grep -q '"pneumatic wire"' <<<"$info" || fail "unpacked tanglewire-render --info lists no programs"
for tool in tanglewire-render tonalink-host; do
  [ "$("$root/usr/bin/$tool" --version)" = "$tool $version" ] || fail "unpacked $tool --version: $("$root/usr/bin/$tool" --version)"
done
grep -q '^License: GPL-3+$' "$root/usr/share/doc/tanglewire/copyright" || fail "the copyright file grants no GPL-3+"
scales=$(printf 'machine S tonalink\nscales S 3\n' | "$root/usr/bin/tonalink-host" -) || fail "unpacked tonalink-host failed"
grep -q "message box" <<<"$scales" && fail "unpacked tonalink-host did not find its scales: $scales"
zcat "$root/usr/share/man/man1/tanglewire-render.1.gz" | grep -q 'plot.*FILE' || fail "the man page lacks --plot"
echo "PASS: dpkg -x: all $(wc -w <<<"$listed") files where the package lists them; the unpacked tools run"

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: dpkg -i (not root)"; exit 0
fi
if dpkg-query -W -f='${Status}' tanglewire 2>/dev/null | grep -q installed; then
  echo "SKIP: dpkg -i (a tanglewire package is installed already; it is left alone)"; exit 0
fi
for _ in $(seq 60); do  # another apt or dpkg may hold the lock for a while
  if out=$(dpkg -i "$deb" 2>&1); then installed=1; break; fi
  grep -qi lock <<<"$out" || fail "dpkg -i: $out"
  sleep 2
done
[ $installed = 1 ] || fail "dpkg -i: the dpkg lock stayed taken"
/usr/bin/tanglewire-render --info | grep -q 'library  */usr/bin/../lib/vst/tanglewire-vs.so' ||
  fail "installed tanglewire-render did not load /usr/lib/vst/tanglewire-vs.so"
dpkg -L tanglewire | grep -qx /usr/lib/vst/tanglewire-vs.so || fail "dpkg -L lacks the plug-in"
dpkg -r tanglewire >/dev/null
installed=0
[ ! -e /usr/lib/vst/tanglewire-vs.so ] && [ ! -e /usr/bin/tanglewire-render ] || fail "dpkg -r left files"
echo "PASS: dpkg -i: installed, tanglewire-render --info ran from /usr/bin, removed again"
