#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# ./run uninstall [--prefix DIR]: removes exactly what ./run install put
# there (its manifest, PREFIX/share/tanglewire/install-manifest.txt; default
# prefix ~/.local), and the folders it made once they are empty. Refuses
# (one line, exit 1) without a manifest or when a listed path is a folder.
set -euo pipefail
say() { echo "uninstall: $*" >&2; }
prefix=""
while [ $# -gt 0 ]; do
  case $1 in
    --prefix) [ $# -ge 2 ] && [ -n "$2" ] || { say "--prefix needs a folder"; exit 2; }; prefix=$2; shift 2 ;;
    *) say "unknown argument '$1' (usage: ./run uninstall [--prefix DIR])"; exit 2 ;;
  esac
done
if [ -z "$prefix" ]; then
  [ -n "${HOME:-}" ] || { say "HOME is not set"; exit 2; }
  prefix=$HOME/.local
fi
case $prefix in /*) ;; *) prefix=$PWD/$prefix ;; esac
prefix=${prefix%/}
manifest=$prefix/share/tanglewire/install-manifest.txt
[ -f "$manifest" ] || { say "no install manifest at $manifest: nothing was installed there by ./run install"; exit 1; }

files=() dirs=()
while read -r kind path; do
  case $kind in
    file) files+=("$path") ;;
    dir) dirs+=("$path") ;;
    *) say "$manifest is not an install manifest (line '$kind $path')"; exit 1 ;;
  esac
done <"$manifest"
for f in "${files[@]}"; do
  [ ! -d "$f" ] || [ -L "$f" ] || { say "$f is a folder now, not the file installed; removing nothing"; exit 1; }
  [ -w "$(dirname "$f")" ] || [ ! -e "$f" ] || { say "cannot remove $f; removing nothing"; exit 1; }
done
gone=0
for f in "${files[@]}"; do
  if [ -e "$f" ] || [ -L "$f" ]; then rm -f "$f"; gone=$((gone + 1)); fi
done
for d in $(printf '%s\n' "${dirs[@]}" | sort -r); do rmdir "$d" 2>/dev/null || true; done
echo "removed $gone files installed under $prefix"
