#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Tonalink demo songs: each song script in hosts/tonalink-host/demo/ runs in
# tonalink-host (scale library from the host program's folder), its output
# printed and kept under out/demo/tonalink/. A song that plays twice (between
# "--- play" and "--- end" lines) must print the same both times.
set -euo pipefail
host=$TW_BUILD/hosts/tonalink-host/tonalink-host
out=$TW_ROOT/out/demo/tonalink
mkdir -p "$out"
cd "$out"
for song in "$TW_ROOT"/hosts/tonalink-host/demo/*.tls; do
  name=$(basename "$song" .tls)
  echo "-- $name"
  "$host" "$song" | tee "$out/$name.txt"
  plays=$(grep -c '^--- play' "$out/$name.txt" || true)
  if [ "$plays" -ge 2 ]; then
    awk '/^--- play/{n++; on=1; next} /^--- end/{on=0; next}
         on && n==1 {print > "play1.txt"} on && n==2 {print > "play2.txt"}' \
      "$out/$name.txt"
    if cmp -s play1.txt play2.txt; then
      echo "-- $name: the reloaded song played the same ($(wc -l <play1.txt) lines)"
    else
      echo "-- $name: the reloaded song played differently" >&2
      diff play1.txt play2.txt >&2 || true
      exit 1
    fi
    rm -f play1.txt play2.txt
  fi
done
