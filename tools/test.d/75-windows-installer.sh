#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows installer under wine, in a scratch prefix with a persistent
# wineserver (ended on exit): refusals that change nothing, a silent install
# with the default choice, an install of an older version and one of this
# version over it (every file where the components say, the registry entry,
# the DLLs' version resource, golden renders of the installed instrument,
# Tonalink finding its scales from a host folder), then the uninstaller, run
# after the user deleted a file and run a second time: the prefix as it was,
# a foreign plug-in in the VST folder still there.
set -euo pipefail
ROOT=${TW_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
BUILD=${TW_BUILD:-$ROOT/build}
fail() { echo "FAIL: $*"; exit 1; }
pass() { echo "PASS: $*"; }
version=$(cat "$BUILD/version.txt")
for bits in 64 32; do
  [ -f "$ROOT/build-win$bits/hosts/tanglewire-render/tanglewire-render.exe" ] ||
    fail "build-win$bits is not built (./run build makes it)"
done

scratch=$(mktemp -d "$BUILD/windows-installer.XXXXXX")
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
trap 'rm -rf "$scratch"' EXIT   # run after the wine server is stopped
. "$ROOT/tools/wine/server.sh"

started=$SECONDS
bash "$ROOT/packaging/windows/package-windows.sh" "$version" "$scratch/new" >/dev/null
bash "$ROOT/packaging/windows/package-windows.sh" 1.0.0 "$scratch/old" >/dev/null
setup=$scratch/new/tanglewire-$version-windows-setup.exe
old_setup=$scratch/old/tanglewire-1.0.0-windows-setup.exe
for bits in 64 32; do
  mkdir -p "$scratch/zip$bits"
  (cd "$scratch/zip$bits" && cmake -E tar xf "$scratch/new/tanglewire-$version-win$bits.zip")
done
bash "$ROOT/tools/wine/prefix.sh" "$WINEPREFIX" >/dev/null || fail "the scratch wine prefix could not be made"
wine_server_start "$WINEPREFIX" || fail "no persistent wine server for the scratch prefix"

c=$WINEPREFIX/drive_c
win() { timeout 120 setarch -R /usr/lib/wine/wine "$@"; }  # as tools/wine/wine-run.sh.in says why
winpath() { local p=${1#C:\\}; printf '%s/%s' "$c" "${p//\\//}"; }  # C:\a\b -> the prefix's file
uninst_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
reg_value() {  # value name: its data in the 64-bit view, or nothing
  timeout 60 setarch -R /usr/lib/wine/wine64 reg query "$uninst_key\\Tanglewire" /v "$1" 2>/dev/null |
    tr -d '\r' | awk -v n="$1" '$1 == n {sub(/^ *[^ ]+ +[^ ]+ +/, ""); print}'
}
snapshot() {  # every file and folder of the prefix's drive C but the temporary ones, and the uninstall keys
  (cd "$c" && find . \( -ipath './windows/temp' -o -ipath './users/*/temp' -o -ipath './users/*/AppData/Local/Temp' \) -prune \
     -o -printf '%y %p\n' | LC_ALL=C sort)
  timeout 60 setarch -R /usr/lib/wine/wine64 reg query "$uninst_key" | tr -d '\r' | LC_ALL=C sort
}

# What the user has before: a foreign plug-in in the 64-bit VST folder, two
# tracker hosts (tonalink-host.exe stands for each), a file where a folder
# could be, and a drive that cannot be written (sysfs, even for root).
mkdir -p "$c/Program Files/Common Files/VST2" "$c/hosts/x64" "$c/hosts/x86 host"
echo "someone else's plug-in" >"$c/Program Files/Common Files/VST2/other-plugin.dll"
cp "$ROOT/build-win64/hosts/tonalink-host/tonalink-host.exe" "$c/hosts/x64/"
cp "$ROOT/build-win32/hosts/tonalink-host/tonalink-host.exe" "$c/hosts/x86 host/"
echo text >"$c/afile.txt"
ln -sfn /sys/kernel "$WINEPREFIX/dosdevices/r:"
before=$(snapshot)
log=$scratch/log.txt
install() {  # installer, switches...: its exit status; its log in $log
  local exe=$1; shift
  rm -f "$log"
  win "$exe" /S "/LOG=Z:${log//\//\\}" "$@"
}
uninstall() {  # the uninstaller of the install in C:\Program Files\Tanglewire, as NSIS runs it: a copy, pointed at the folder
  cp "$c/Program Files/Tanglewire/uninstall.exe" "$scratch/un.exe" 2>/dev/null || true
  win cmd /c "Z:${scratch//\//\\}\\un.exe /S _?=C:\\Program Files\\Tanglewire"
}
same_as() {  # snapshot, what: the prefix equals that snapshot
  local now; now=$(snapshot)
  [ "$now" = "$1" ] || fail "$2 changed the prefix: $(diff <(echo "$1") <(echo "$now") | head -n 8 | tr '\n' ' ')"
}
same_as_before() { same_as "$before" "$1"; }

# Refusals: exit status 2, a line saying why, nothing changed.
refusals=0
while IFS='|' read -r args expect; do
  refusals=$((refusals + 1))
  rc=0; eval "install \"\$setup\" $args" || rc=$?
  [ $rc = 2 ] || fail "install $args: exit status $rc, not 2 (refused)"
  grep -q "refused: .*$expect" "$log" || fail "install $args: the log says '$(cat "$log" 2>/dev/null)', not '$expect'"
  same_as_before "the refused install $args"
done <<'CASES'
'/FOO=1'|unknown switch '/FOO=1'
'/COMPONENTS=vst64,synth'|unknown component 'synth'
'/COMPONENTS='|no component is chosen
'/VST64DIR=R:\VST2'|R:\\VST2, cannot be written
'/VST32DIR=C:\afile.txt\VST2'|C:\\afile.txt is a file
'/VST64DIR=VST2'|is not a full path
'/VST64DIR=C:\vst\a:b'|holds ':', which no Windows path can
'/VST64DIR=C:\vst' '/VST32DIR=C:\vst\'|two different folders
'/COMPONENTS=tonalink32'|no folder for Tonalink's 32-bit host
'/HOST32DIR=C:\hosts\x86'|tonalink32 is not among the components
'/COMPONENTS=vst64,tonalink32' '/HOST32DIR=R:\host'|R:\\host, cannot be written
CASES
pass "installer: $refusals refused choices (bad switches, unwritable or impossible folders) exit 2 with the reason and change nothing"

# The default choice: both instruments into the Common Files VST2 folders.
install "$setup" || fail "silent install with the defaults: exit status $?"
for f in 'C:\Program Files\Common Files\VST2\tanglewire-vs.dll' 'C:\Program Files (x86)\Common Files\VST2\tanglewire-vs.dll' \
         'C:\Program Files\Tanglewire\uninstall.exe' 'C:\Program Files\Tanglewire\LICENSE.txt'; do
  [ -f "$(winpath "$f")" ] || fail "default install: no $f"
done
[ "$(reg_value Components)" = vst64,vst32 ] || fail "default install: components '$(reg_value Components)'"
uninstall || fail "uninstall of the default install: exit status $?"
same_as_before "the default install and its uninstall"
pass "installer: default silent install puts both instruments into Common Files\\VST2; the uninstaller takes them away again"

# An older version, then this one over it with other components and folders.
install "$old_setup" /COMPONENTS=vst32,tonalink64 '/HOST64DIR=C:\hosts\old 64' || fail "install of 1.0.0: exit status $?"
[ "$(reg_value DisplayVersion)" = 1.0.0 ] || fail "install of 1.0.0: DisplayVersion $(reg_value DisplayVersion)"
[ -f "$c/hosts/old 64/Gear/Generators/Tonalink.dll" ] || fail "install of 1.0.0: no Tonalink.dll in C:\\hosts\\old 64"
install "$setup" /COMPONENTS=vst64,vst32,tonalink64,tonalink32 '/HOST64DIR=C:\hosts\x64' '/HOST32DIR=C:\hosts\x86 host' ||
  fail "install of $version over 1.0.0: exit status $?"
[ ! -e "$c/hosts/old 64" ] || fail "install over 1.0.0: the earlier install's C:\\hosts\\old 64 is still there"
while IFS='|' read -r winfile zipfile; do
  f=$(winpath "$winfile")
  [ -f "$f" ] || fail "install: no $winfile"
  cmp -s "$f" "$scratch/$zipfile" || fail "install: $winfile is not the file of $zipfile"
done <<LAYOUT
C:\\Program Files\\Common Files\\VST2\\tanglewire-vs.dll|zip64/tanglewire-$version-win64/VST2/tanglewire-vs.dll
C:\\Program Files (x86)\\Common Files\\VST2\\tanglewire-vs.dll|zip32/tanglewire-$version-win32/VST2/tanglewire-vs.dll
C:\\hosts\\x64\\Gear\\Generators\\Tonalink.dll|zip64/tanglewire-$version-win64/Gear/Generators/Tonalink.dll
C:\\hosts\\x64\\Gear\\Generators\\scales.txt|zip64/tanglewire-$version-win64/Gear/Generators/scales.txt
C:\\hosts\\x86 host\\Gear\\Generators\\Tonalink.dll|zip32/tanglewire-$version-win32/Gear/Generators/Tonalink.dll
C:\\hosts\\x86 host\\Gear\\Generators\\scales.txt|zip32/tanglewire-$version-win32/Gear/Generators/scales.txt
C:\\Program Files\\Tanglewire\\LICENSE.txt|zip64/tanglewire-$version-win64/LICENSE.txt
LAYOUT
[ -f "$c/Program Files/Tanglewire/uninstall.exe" ] || fail "install: no uninstall.exe"
while IFS='|' read -r name want; do
  got=$(reg_value "$name")
  [ "$got" = "$want" ] || fail "registry: $name is '$got', not '$want'"
done <<VALUES
DisplayName|Tanglewire VS and Tonalink
DisplayVersion|$version
Publisher|The Tanglewire developers
UninstallString|"C:\\Program Files\\Tanglewire\\uninstall.exe"
InstallLocation|C:\\Program Files\\Tanglewire
Components|vst64,vst32,tonalink64,tonalink32
VALUES
bytes=0
for f in "$c/Program Files/Common Files/VST2/tanglewire-vs.dll" "$c/Program Files (x86)/Common Files/VST2/tanglewire-vs.dll" \
         "$c"/hosts/x64/Gear/Generators/* "$c/hosts/x86 host"/Gear/Generators/* "$c/Program Files/Tanglewire"/{LICENSE.txt,uninstall.exe}; do
  bytes=$((bytes + $(stat -c %s "$f")))
done
[ $(( $(reg_value EstimatedSize) )) = $(( (bytes + 1023) / 1024 )) ] ||
  fail "registry: EstimatedSize $(reg_value EstimatedSize), the files take $(( (bytes + 1023) / 1024 )) KiB"
pass "installer: $version over 1.0.0 replaces it; every file where its component says; the uninstall entry in the registry"

# A file of the install that cannot be replaced (read-only here; on Windows
# also a DLL a running host has loaded): the next install refuses, unchanged.
installed=$(snapshot)
chmod a-w "$c/Program Files (x86)/Common Files/VST2/tanglewire-vs.dll"
rc=0; install "$setup" || rc=$?
chmod u+w "$c/Program Files (x86)/Common Files/VST2/tanglewire-vs.dll"
[ $rc = 2 ] || fail "install over a read-only installed DLL: exit status $rc, not 2"
grep -q 'refused: C:\\Program Files (x86)\\Common Files\\VST2\\tanglewire-vs.dll is read-only' "$log" ||
  fail "install over a read-only installed DLL: the log says '$(cat "$log")'"
same_as "$installed" "the refused install over a read-only DLL"
pass "installer: a file of the install that cannot be replaced is refused before anything changes"

# The installed DLLs: version resource, golden renders, Tonalink's scales.
for bits in 64 32; do
  [ $bits = 64 ] && vst='C:\Program Files\Common Files\VST2\tanglewire-vs.dll' loader=/usr/lib/wine/wine64 host='C:\hosts\x64' \
                 || vst='C:\Program Files (x86)\Common Files\VST2\tanglewire-vs.dll' loader=/usr/lib/wine/wine host='C:\hosts\x86 host'
  python3 - "$(winpath "$vst")" "$version" <<'PY' || fail "$bits-bit tanglewire-vs.dll: version resource"
import re, struct, sys
data, version = open(sys.argv[1], "rb").read(), sys.argv[2]
at = data.find(struct.pack("<I", 0xFEEF04BD))
ms, ls = struct.unpack_from("<II", data, at + 8)
fixed = f"{ms >> 16}.{ms & 0xffff}.{ls >> 16}.{ls & 0xffff}"
if at < 0 or fixed != version + ".0":
    sys.exit(f"fixed file version {fixed}, not {version}.0")
for key, value in (("FileVersion", version), ("ProductVersion", version),
                   ("ProductName", "Tanglewire VS"), ("FileDescription", "Tanglewire VS ")):
    if not re.search(re.escape(key.encode("utf-16-le")) + b"(\0\0)+" + re.escape(value.encode("utf-16-le")), data):
        sys.exit(f"no {key} {value!r}")
PY
  for expected in "$ROOT"/tests/golden/program-*.sha256; do
    program=$(basename "$expected" .sha256); program=${program#program-}
    out=$(timeout 120 setarch -R "$loader" "$ROOT/build-win$bits/hosts/tanglewire-render/tanglewire-render.exe" --plugin "$vst" \
          "$ROOT/tests/golden/phrase.mid" -o "$scratch/render.wav" --program "$program" \
          --rate 44100 --block 64 --tail 1 --format float --sha256 --quiet | tr -d '\r') ||
      fail "$bits-bit render of program $program through the installed DLL failed"
    [ "$out" = "sha256 $(cut -d' ' -f1 "$expected")" ] ||
      fail "$bits-bit installed DLL, program $program: $out, the Linux hash is $(cut -d' ' -f1 "$expected")"
  done
  scales=$(printf 'machine S tonalink\nscales S 3\n' |
           timeout 120 setarch -R "$loader" "$host\\tonalink-host.exe" --module "$host\\Gear\\Generators\\Tonalink.dll" - | tr -d '\r') ||
    fail "$bits-bit tonalink-host with the installed Tonalink failed"
  grep -q "message box" <<<"$scales" && fail "$bits-bit installed Tonalink did not find its scales: $scales"
  grep -q "named scale slots of S: [1-9]" <<<"$scales" || fail "$bits-bit installed Tonalink lists no scales: $scales"
done
pass "installed DLLs: version $version in their resource, the golden phrase of all $(ls "$ROOT"/tests/golden/program-*.sha256 | wc -l) programs with the Linux hashes (64- and 32-bit), Tonalink finds its scales below the host folder"

# The uninstaller after the user deleted a file, and once more.
rm "$c/hosts/x64/Gear/Generators/scales.txt"
uninstall || fail "uninstall: exit status $?"
same_as_before "install and uninstall"
[ "$(cat "$c/Program Files/Common Files/VST2/other-plugin.dll")" = "someone else's plug-in" ] || fail "uninstall: the foreign plug-in changed"
uninstall || fail "second uninstall: exit status $?"
same_as_before "the second uninstall"
pass "uninstaller: after a file was deleted by hand and once more, exit 0; the prefix as before, the foreign plug-in kept ($((SECONDS - started)) s in all)"

# A host folder that already holds the user's own scale library: the
# install keeps it as it is (and uses it), the uninstaller leaves it there.
mkdir -p "$c/hosts/x64/Gear/Generators"
printf 'my own scales\n' >"$c/hosts/x64/Gear/Generators/scales.txt"
with_own=$(snapshot)
install "$setup" /COMPONENTS=tonalink64 '/HOST64DIR=C:\hosts\x64' || fail "install beside the user's scales.txt: exit status $?"
[ "$(cat "$c/hosts/x64/Gear/Generators/scales.txt")" = "my own scales" ] || fail "the install replaced the user's own scales.txt"
[ -f "$c/hosts/x64/Gear/Generators/Tonalink.dll" ] || fail "install beside the user's scales.txt: no Tonalink.dll"
uninstall || fail "uninstall beside the user's scales.txt: exit status $?"
same_as "$with_own" "install and uninstall beside the user's own scales.txt"
rm -r "$c/hosts/x64/Gear"
pass "a scale library the user had in the host folder: kept by the install and by the uninstaller"
