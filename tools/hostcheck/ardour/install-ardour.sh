#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes sure Ardour 7 (its Lua session tool and VST scanner) and python3 are
# installed. Installs them from Debian when missing, but only after apt's
# simulation shows that no installed package would be removed; otherwise it
# refuses and names the packages. Prints one line; exit 0 when all is there.
set -uo pipefail
ARDOUR_LIB=${ARDOUR_LIB:-/usr/lib/ardour7}

have_all() {
  command -v ardour7-lua >/dev/null 2>&1 && [ -x "$ARDOUR_LIB/ardour-vst-scanner" ] &&
    command -v python3 >/dev/null 2>&1
}

if have_all && [ "${HC_FORCE_INSTALL:-0}" != 1 ]; then
  echo "ardour7-lua, $ARDOUR_LIB/ardour-vst-scanner and python3 are installed"
  exit 0
fi
pkgs=(ardour python3)
if [ "$(id -u)" -ne 0 ]; then
  echo "Ardour 7 is missing and installing it needs root (apt-get install ${pkgs[*]})"
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! apt-get update -qq >"$log" 2>&1; then
  echo "apt-get update failed: $(tail -n 1 "$log")"
  exit 1
fi
sim=$(apt-get install -s -y --no-install-recommends "${pkgs[@]}" 2>&1) || {
  echo "apt-get cannot install ${pkgs[*]}: $(printf '%s\n' "$sim" | tail -n 1)"
  exit 1
}
removed=$(printf '%s\n' "$sim" | awk '$1 == "Remv" {print $2}' | tr '\n' ' ')
if [ -n "$removed" ]; then
  echo "refusing to install ${pkgs[*]}: apt would remove ${removed% }"
  exit 1
fi
if ! apt-get install -y -qq --no-install-recommends --no-remove "${pkgs[@]}" >"$log" 2>&1; then
  echo "apt-get install ${pkgs[*]} failed: $(tail -n 1 "$log")"
  exit 1
fi
if ! have_all; then
  echo "Ardour 7 still incomplete after installing ${pkgs[*]}"
  exit 1
fi
echo "installed ${pkgs[*]} (nothing removed)"
