#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# run-song.sh HOST SCRIPT SCALES: runs a song script in a fresh folder whose
# gear/generators/scales.txt is SCALES (a script NAME.tls may bring its own
# NAME.scales instead, or NAME.noscales for none) and compares standard
# output and errors with NAME.out; NAME.song, if there, is copied in as
# fixture.song. The folder's path prints as @DIR@.
#   run-song.sh HOST.exe SCRIPT SCALES RUNNER: the Windows host, run through
# RUNNER (wine), is copied with Tonalink.dll beside it into the fresh folder,
# which is then the host program's folder. The machine names the scale file
# in the Windows form, Z:\...\gear\generators\scales.txt; exactly that form
# is compared as the Linux one, so a path with other separators fails.
set -euo pipefail
host=$1 script=$2 scales=$3 runner=${4:-}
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
cd "$dir"
status=0
if [[ $host == *.exe ]]; then
  cp "$host" "$(dirname "$host")/Tonalink.dll" "$dir/"
  $runner "$dir/$(basename "$host")" "$script" >"$dir/out.txt" 2>&1 || status=$?
  winpath=$(printf '%s' "Z:$dir/gear/generators/scales.txt" | sed 's|/|\\\\|g')
  sed -i -e "s|$winpath|$dir/gear/generators/scales.txt|g" "$dir/out.txt"
else
  "$host" --program-dir "$dir" "$script" >"$dir/out.txt" 2>&1 || status=$?
fi
echo "exit $status" >>"$dir/out.txt"
sed -e "s|$dir|@DIR@|g" -e "s|$(dirname "$script")/||g" "$dir/out.txt" >"$dir/got.txt"
if ! diff -u "$base.out" "$dir/got.txt"; then
  echo "output of $script differs from $base.out" >&2
  exit 1
fi
