#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Windows builds with mingw-w64: build-win64/ and build-win32/. Each is told
# where the other one's DLL is, for its wrong-bitness load test.
set -euo pipefail
for bits in 64 32; do
  log "build (mingw-w64, Windows $bits-bit)"
  configure_and_build "$ROOT/build-win$bits" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-mingw$bits.cmake" -DTW_HOST_BUILD="$TW_BUILD" \
    -DTW_OTHER_BITNESS_DLL="$ROOT/build-win$((96 - bits))/plugin/tanglewire-vs.dll"
done
