#!/usr/bin/env bash
# Tonalink demo songs: each song script in hosts/tonalink-host/demo/ runs in
# tonalink-host (scale library from the host program's folder), its output
# printed and kept under out/demo/tonalink/.
set -euo pipefail
host=$TW_BUILD/hosts/tonalink-host/tonalink-host
out=$TW_ROOT/out/demo/tonalink
mkdir -p "$out"
cd "$out"
for song in "$TW_ROOT"/hosts/tonalink-host/demo/*.tls; do
  name=$(basename "$song" .tls)
  echo "-- $name"
  "$host" "$song" | tee "$out/$name.txt"
done
