#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Real host, Buzz machines: Tonalink as built, in Debian's Buzztrax
# (tools/hostcheck/buzztrax/check.sh).
set -euo pipefail
bash "$TW_ROOT/tools/hostcheck/buzztrax/check.sh" "$TW_BUILD/scalepeer/Tonalink.so" \
  "$TW_BUILD/hosts/tonalink-host/tonalink-host"
