#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# ./run package: the .deb passes lintian without errors; unpacked into a
# scratch root (dpkg -x) every file is where the package lists it and the
# tools run from there; as root it is also installed with dpkg -i, run from
# /usr/bin and removed again (only when no package of that name is installed).
set -euo pipefail
fail() { echo "FAIL: $*"; exit 1; }
deb=$(bash "$TW_ROOT/tools/commands/package.sh" --no-build)
[ -f "$deb" ] || fail "package: no .deb"
name=$(basename "$deb")
[[ $name =~ ^tanglewire_[0-9.]+_amd64\.deb$ ]] || fail "package file name $name"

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
