#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# ./run install and ./run uninstall into a scratch home folder: the installed
# tools run and find the installed plug-in (VST 2.x and LV2) and Tonalink with its scales; the
# home folder is as it was afterwards; a second install replaces the first;
# bad input (a file of someone else's in the way, a prefix below a file or in
# a folder that cannot be written, an uninstall without a manifest) is
# refused in one line with nothing changed.
set -euo pipefail
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
run() { HOME=$scratch/home "$TW_ROOT/run" "$@"; }
snapshot() { (cd "$1" && find . -printf '%p %y %s\n' | sort); }
fail() { echo "FAIL: $*"; exit 1; }

mkdir -p "$scratch/home/.config"
echo "a file of the user's" >"$scratch/home/.config/notes.txt"
before=$(snapshot "$scratch/home")
run install --no-build >/dev/null
h=$scratch/home
for f in .vst/tanglewire-vs.so .local/bin/tanglewire-render .local/bin/tonalink-host \
         .local/lib/tanglewire/Tonalink.so .local/lib/tanglewire/gear/generators/scales.txt \
         .local/share/doc/tanglewire/README.md .local/share/tanglewire/install-manifest.txt \
         .lv2/tanglewire.lv2/manifest.ttl .lv2/tanglewire.lv2/tanglewire.ttl \
         .lv2/tanglewire.lv2/tanglewire.so .lv2/tanglewire.lv2/tanglewire_ui.so \
         .lv2/tanglewire.lv2/presets/7-rubbarb.ttl; do
  [ -f "$h/$f" ] || fail "install: $f missing"
done
info=$(HOME=$h "$h/.local/bin/tanglewire-render" --info) || fail "installed tanglewire-render --info failed"
grep -q "$h/.vst/tanglewire-vs.so" <<<"$info" || fail "installed tanglewire-render did not load ~/.vst/tanglewire-vs.so"
lv2=$(env -u LV2_PATH HOME=$h "$h/.local/bin/tanglewire-render" \
  --lv2 http://tanglewire-audio.example/plugins/tanglewire --info) || fail "installed tanglewire-render --lv2 --info failed"
grep -q "bundle   $h/.lv2/tanglewire.lv2/" <<<"$lv2" || fail "installed tanglewire-render did not find ~/.lv2/tanglewire.lv2: $lv2"
song=$(printf 'machine S tonalink\nscales S 2\n' | HOME=$h "$h/.local/bin/tonalink-host" -) ||
  fail "installed tonalink-host failed: $song"
grep -q "message box" <<<"$song" && fail "installed tonalink-host did not find its scales: $song"
run install --no-build >/dev/null || fail "a second install over the first was refused"
run uninstall >/dev/null
[ "$(snapshot "$h")" = "$before" ] || fail "the home folder changed: $(diff <(echo "$before") <(snapshot "$h"))"
echo "PASS: install and uninstall (tools run from the install; home folder as it was)"

expect_refusal() { # what, command...
  local what=$1 out; shift
  local was; was=$(snapshot "$h")
  if out=$("$@" 2>&1); then fail "$what: not refused"; fi
  [ "$(printf '%s\n' "$out" | wc -l)" = 1 ] || fail "$what: more than one line: $out"
  [ "$(snapshot "$h")" = "$was" ] || fail "$what: something changed"
  echo "PASS: $what refused: $out"
}
mkdir -p "$h/.local/bin"
echo "#!/bin/sh" >"$h/.local/bin/tonalink-host"
expect_refusal "install over a file that is not ours" run install --no-build
rm -r "$h/.local"
echo "just a file" >"$h/plain"
expect_refusal "install below a file" run install --no-build --prefix "$h/plain/usr"
expect_refusal "uninstall without a manifest" run uninstall
expect_refusal "install into a folder no one can write in" run install --no-build --prefix /proc/tanglewire-test
if [ "$(id -u)" -ne 0 ]; then
  mkdir "$h/locked" && chmod 555 "$h/locked"
  expect_refusal "install into a folder that cannot be written" run install --no-build --prefix "$h/locked/usr"
  chmod 755 "$h/locked" && rmdir "$h/locked"
fi
