# SPDX-License-Identifier: GPL-3.0-or-later
# One persistent wineserver per wine prefix for a whole run of Windows
# programs; sourced by the scripts that run them (bash):
#
#   . tools/wine/server.sh
#   wine_server_start PREFIX   # a server for PREFIX until stopped
#   ...                        # any number of wine programs in PREFIX
#   wine_server_stop PREFIX    # ends it and every wine process of PREFIX
#
# Debian's wineserver wrapper starts the server with -p0: it exits the
# moment its last program ends, and a program that connects just then fails
# with "wine client error:0: recvmsg: Connection reset by peer". A server
# started with -p stays until it is told to end, so no program meets a
# server that is going away, nor waits for one to start. Such a server also
# keeps the prefix's own processes (services.exe, the desktop's
# explorer.exe) for the whole run, and they keep the output files of the
# program that started them: so, in a prefix that wineboot has made, they
# are started at once here, with no output, and never hold a test's output
# pipe open. The first start sets traps (EXIT, and INT, TERM, HUP, which
# then exit 130, 143, 129) that stop every server still running, so a failed
# or interrupted run leaves none behind; an EXIT trap set before is kept and
# run after them (it may remove the prefix). A script that sets its own EXIT
# trap afterwards calls wine_server_stop_all from it.

TW_WINESERVER=${TW_WINESERVER:-/usr/lib/wine/wineserver}
TW_WINE64=${TW_WINE64:-/usr/lib/wine/wine64}
TW_WINE_SERVERS=()
TW_WINE_TRAPS_SET=0
TW_WINE_EXIT_BEFORE=""

wine_server_start() { # PREFIX (a folder; wineboot may not have made it yet)
  local prefix=${1:?usage: wine_server_start PREFIX}
  [ -d "$prefix" ] || { echo "wine server: no folder $prefix" >&2; return 1; }
  prefix=$(cd "$prefix" && pwd)
  _wine_server_traps
  # A server left over (one of the wrapper's still ending, or a persistent
  # one of a run that was killed) is ended first, so the one started here is
  # the one that serves, with this run's environment.
  _wine_server_end "$prefix"
  if ! WINEPREFIX=$prefix "$TW_WINESERVER" -p </dev/null >/dev/null 2>>"$prefix.wineserver.log"; then
    echo "wine server: wineserver -p did not start for $prefix (log: $prefix.wineserver.log)" >&2
    return 1
  fi
  TW_WINE_SERVERS+=("$prefix")
  [ -f "$prefix/system.reg" ] || return 0
  if ! WINEPREFIX=$prefix WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=} \
       timeout 120 setarch -R "$TW_WINE64" wineboot </dev/null >/dev/null 2>>"$prefix.wineserver.log"; then
    echo "wine server: the prefix's own processes did not start in $prefix (log: $prefix.wineserver.log)" >&2
    return 1
  fi
}

wine_server_stop() { # PREFIX
  local prefix=${1:?usage: wine_server_stop PREFIX} i kept=()
  [ -d "$prefix" ] && prefix=$(cd "$prefix" && pwd)
  _wine_server_end "$prefix"
  for i in "${TW_WINE_SERVERS[@]}"; do [ "$i" = "$prefix" ] || kept+=("$i"); done
  TW_WINE_SERVERS=("${kept[@]}")
}

wine_server_stop_all() {
  local p
  for p in "${TW_WINE_SERVERS[@]}"; do _wine_server_end "$p"; done
  TW_WINE_SERVERS=()
}

# Ends the prefix's server and its programs (the registry is written out),
# and waits until it is gone.
_wine_server_end() { # absolute PREFIX
  WINEPREFIX=$1 timeout 30 "$TW_WINESERVER" -k >/dev/null 2>&1 || true
  WINEPREFIX=$1 timeout 30 "$TW_WINESERVER" -w >/dev/null 2>&1 || true
}

_wine_server_traps() {
  [ "$TW_WINE_TRAPS_SET" = 0 ] || return 0
  TW_WINE_TRAPS_SET=1
  local before
  before=$(trap -p EXIT)
  if [ -n "$before" ]; then
    eval "set -- $before"
    TW_WINE_EXIT_BEFORE=$3
  fi
  trap '_wine_server_on_exit' EXIT
  trap 'wine_server_stop_all; exit 130' INT
  trap 'wine_server_stop_all; exit 143' TERM
  trap 'wine_server_stop_all; exit 129' HUP
}

_wine_server_on_exit() {
  local rc=$?
  wine_server_stop_all
  [ -z "$TW_WINE_EXIT_BEFORE" ] || eval "$TW_WINE_EXIT_BEFORE"
  return $rc
}
