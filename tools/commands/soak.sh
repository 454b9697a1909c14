#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# ./run soak [MINUTES]              both soaks, MINUTES each (default 10)
# ./run soak --replay SEED          the plug-in soak's episode SEED, alone
# ./run soak --replay SEED tonalink the Tonalink soak's episode SEED
# The plug-in soak runs in the gcc build (its real-time checks replace
# malloc) with the editor in windows on a virtual frame buffer (Xvfb); the
# Tonalink soak in the address sanitizer build.
set -euo pipefail
ROOT=${TW_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
BUILD=${TW_BUILD:-$ROOT/build}
BUILD_SAN=${TW_BUILD_SAN:-$ROOT/build-asan}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}

minutes=10 replay="" which=plugin
while [ $# -gt 0 ]; do
  case "$1" in
    --replay) replay=${2:?--replay needs a seed}; shift 2 ;;
    tonalink|plugin) which=$1; shift ;;
    [0-9]*) minutes=$1; shift ;;
    *) echo "usage: ./run soak [MINUTES] | --replay SEED [tonalink]" >&2; exit 2 ;;
  esac
done
seconds=$(awk -v m="$minutes" 'BEGIN { printf "%d", m * 60 }')

build_plugin_soak() {
  [ -f "$BUILD/build.ninja" ] || cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ >/dev/null
  cmake --build "$BUILD" -j "$JOBS" --target tanglewire_soak tanglewire_vs >/dev/null
}
build_tonalink_soak() {
  [ -f "$BUILD_SAN/build.ninja" ] || cmake -S "$ROOT" -B "$BUILD_SAN" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTW_SANITIZE=ON -DTW_FUZZ=ON >/dev/null
  cmake --build "$BUILD_SAN" -j "$JOBS" --target tonalink_soak tonalink >/dev/null
}

# Xvfb on a free display for the editor's windows; none when it is missing.
xvfb_pid=""
start_xvfb() {
  command -v Xvfb >/dev/null || { echo "soak: no Xvfb, the editor stays closed"; unset DISPLAY; return; }
  local f; f=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$f" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$f" ] && break; sleep 0.1; done
  if [ -s "$f" ]; then export DISPLAY=":$(tr -d '\n' <"$f")"; else unset DISPLAY; fi
  rm -f "$f"
}
stop_xvfb() { [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true; }
trap stop_xvfb EXIT

plugin_soak() { # args for the soak
  build_plugin_soak
  start_xvfb
  "$BUILD/tests/soak/tanglewire_soak" "$BUILD/plugin/tanglewire-vs.so" "$@"
}
tonalink_soak() {
  build_tonalink_soak
  ASAN_OPTIONS=detect_leaks=1 "$BUILD_SAN/tests/soak/tonalink_soak" "$BUILD_SAN/scalepeer/Tonalink.so" "$@"
}

if [ -n "$replay" ]; then
  if [ "$which" = tonalink ]; then tonalink_soak --replay "$replay"; else plugin_soak --replay "$replay"; fi
  exit
fi
plugin_soak --seconds "$seconds"
tonalink_soak --seconds "$seconds"
