#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# run-song.sh HOST SCRIPT SCALES MODULE: runs a song script in a fresh
# folder whose gear/generators/scales.txt is SCALES (a script NAME.tls may
# bring its own NAME.scales instead, or NAME.noscales for none, and a
# NAME.beside that goes beside the machine's library) and compares standard
# output and errors with NAME.out; NAME.song, if there, is copied in as
# fixture.song. The machine library MODULE is copied into the folder, which
# is also the host program's folder, so the machine looks in the same places
# on every platform. The folder's path prints as @DIR@.
#   run-song.sh HOST.exe SCRIPT SCALES MODULE RUNNER: the Windows host, run
# through RUNNER (wine), is copied beside Tonalink.dll into the fresh
# folder. The machine names the scale files in the Windows form,
# Z:\...\scales.txt; exactly that form is compared as the Linux one, so a
# path with other separators fails.
set -euo pipefail
host=$1 script=$2 scales=$3 module=$4 runner=${5:-}
base=${script%.tls}
dir=$(mktemp -d /tmp/tonalink-song-XXXXXX)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/gear/generators"
if [ -e "$base.scales" ]; then
  cp "$base.scales" "$dir/gear/generators/scales.txt"
elif [ ! -e "$base.noscales" ]; then
  cp "$scales" "$dir/gear/generators/scales.txt"
fi
[ -e "$base.song" ] && cp "$base.song" "$dir/fixture.song"
[ -e "$base.beside" ] && cp "$base.beside" "$dir/scales.txt"
cp "$module" "$dir/"
cd "$dir"
status=0
if [[ $host == *.exe ]]; then
  cp "$host" "$dir/"
  $runner "$dir/$(basename "$host")" "$script" >"$dir/out.txt" 2>&1 || status=$?
  windir=$(printf '%s' "Z:$dir" | sed 's|/|\\\\|g')
  for place in scales.txt gear/generators/scales.txt; do
    winpath=$windir$(printf '%s' "/$place" | sed 's|/|\\\\|g')
    sed -i -e "s|$winpath|$dir/$place|g" "$dir/out.txt"
  done
else
  "$host" --module "$dir/$(basename "$module")" --program-dir "$dir" "$script" \
    >"$dir/out.txt" 2>&1 || status=$?
fi
echo "exit $status" >>"$dir/out.txt"
sed -e "s|$dir|@DIR@|g" -e "s|$(dirname "$script")/||g" "$dir/out.txt" >"$dir/got.txt"
if ! diff -u "$base.out" "$dir/got.txt"; then
  echo "output of $script differs from $base.out" >&2
  exit 1
fi
