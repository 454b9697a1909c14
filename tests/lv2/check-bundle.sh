#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The LV2 bundle as the format's tools see it: every Turtle file validates
# against the installed LV2 schemas; lv2info lists the plug-in with 41 ports
# and 8 presets; each binary exports its descriptor entry and nothing else;
# the plug-in binary does not pull in the view kit's libraries.
set -euo pipefail
dir=$1 uri=$2
bundle=$dir/tanglewire.lv2
fail() { echo "FAIL: $*"; exit 1; }

report=$(lv2_validate "$bundle"/manifest.ttl "$bundle"/tanglewire.ttl "$bundle"/presets/*.ttl 2>&1 \
  | grep -v '^Skipping' || true)
echo "$report" | tail -n 1
echo "$report" | grep -q '^Found 0 errors' || fail "the Turtle does not validate: $report"

info=$(LV2_PATH=$dir lv2info "$uri")
ports=$(echo "$info" | grep -c '^	Port [0-9]*:' || true)
[ "$ports" -eq 41 ] || fail "lv2info lists $ports ports, not 41"
presets=$(echo "$info" | sed -n '/^	Presets:/,/^	Port 0:/p' | grep -c '^	         [^ ]' || true)
[ "$presets" -eq 8 ] || fail "lv2info lists $presets presets, not 8"
for name in "pneumatic wire" "rubbarb" "rattling wire cc105"; do
  echo "$info" | grep -q "^	         $name\$" || fail "preset \"$name\" not listed"
done
echo "lv2info: $ports ports, $presets presets"

[ "$(nm -D --defined-only "$bundle/tanglewire.so" | awk '{print $3}')" = lv2_descriptor ] \
  || fail "tanglewire.so exports more than lv2_descriptor"
[ "$(nm -D --defined-only "$bundle/tanglewire_ui.so" | awk '{print $3}')" = lv2ui_descriptor ] \
  || fail "tanglewire_ui.so exports more than lv2ui_descriptor"
if readelf -d "$bundle/tanglewire.so" | grep -E 'NEEDED.*(cairo|X11|freetype)'; then
  fail "the plug-in binary links the view kit's libraries"
fi
echo "PASS"
