#!/usr/bin/env bash
# Real host: Ardour scans, loads, plays (and must hear the notes), saves,
# restores and unloads the plug-in (needs the gcc build in $TW_BUILD). One
# run with the first program, one with a program that sounds quite
# different; one check at a time.
set -euo pipefail
check="$TW_SHARED/tools/ardour-host-check/check.sh"
plugin="$TW_BUILD/plugin/tanglewire-vs.so"

bash "$check" "$plugin" --name Tanglewire --expect-params 38 --expect-programs 32 --min-peak 0.001
bash "$check" "$plugin" --name Tanglewire --expect-params 38 --expect-programs 32 --min-peak 0.001 \
  --program 4
