#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Creates a wine prefix for 64- and 32-bit programs:
#   tools/wine/prefix.sh DIR [null|x11]
# null (the default): headless, the null graphics driver still lets windows
# and dialogs be created; x11: the X11 driver, for programs run on an X
# display (the window tests under Xvfb). No Mono or Gecko prompts. Exits non-zero with one line saying why
# when wine is missing or does not start. A persistent wineserver serves
# wineboot and the registry edit, and is ended (writing the registry out)
# before the prefix is marked ready.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/server.sh"
dir=${1:?usage: prefix.sh DIR [null|x11]}
driver=${2:-null}
case $driver in null|x11) ;; *) echo "wine prefix: unknown graphics driver $driver" >&2; exit 2;; esac
mkdir -p "$dir"; dir=$(cd "$dir" && pwd)
export WINEPREFIX=$dir WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
if [ -f "$WINEPREFIX/system.reg" ] && [ -f "$WINEPREFIX/.tw-ready" ]; then exit 0; fi
for w in /usr/lib/wine/wine64 /usr/lib/wine/wine /usr/lib/wine/wineserver; do
  [ -x "$w" ] || { echo "wine prefix: $w is missing (./run setup installs wine64 and wine32)" >&2; exit 1; }
done
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
wine_server_start "$WINEPREFIX" || exit 1
if ! timeout 300 setarch -R /usr/lib/wine/wine64 wineboot -i >"$WINEPREFIX.log" 2>&1; then
  echo "wine prefix: wineboot failed in $WINEPREFIX (log: $WINEPREFIX.log)" >&2; exit 1
fi
timeout 120 setarch -R /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d "$driver" /f >>"$WINEPREFIX.log" 2>&1 \
  || { echo "wine prefix: setting the $driver graphics driver failed (log: $WINEPREFIX.log)" >&2; exit 1; }
wine_server_stop "$WINEPREFIX"
touch "$WINEPREFIX/.tw-ready"
