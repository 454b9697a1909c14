#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Real host, LV2: the project's Ardour check (tools/hostcheck/ardour/) loads
# the LV2 build from its bundle in $TW_BUILD/lv2, plays the fifth preset of
# Ardour's list (Ardour orders LV2 presets its own way) and must hear the
# notes, saves, restores and unloads it; the saved session must hold the
# plug-in's own state (the bank and the current program).
set -euo pipefail
keep=$(mktemp -d)
trap 'rm -rf "$keep"' EXIT
bash "$TW_ROOT/tools/hostcheck/ardour/check.sh" --format lv2 \
  --plugin http://tanglewire-audio.example/plugins/tanglewire --lv2-path "$TW_BUILD/lv2" \
  --expect-params 41 --expect-programs 8 --min-peak 0.001 --program 4 --keep "$keep/run"
state=$(find "$keep/run/session/plugins" -name state.ttl | sort | tail -n 1)
[ -n "$state" ] || { echo "FAIL: the session holds no plug-in state"; exit 1; }
for key in '#bank>' '#currentProgram>'; do
  grep -q "tanglewire$key" "$state" || { echo "FAIL: the saved state lacks tanglewire$key"; exit 1; }
done
echo "PASS: the saved session holds the plug-in's bank and current program"
