#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# ./run install [--prefix DIR]: builds, then installs through `cmake --install`:
# the tools into PREFIX/bin, Tonalink and its scales into PREFIX/lib/tanglewire,
# the README into PREFIX/share/doc/tanglewire, and the plug-in into ~/.vst
# and its LV2 bundle into ~/.lv2 (default prefix ~/.local), or into
# PREFIX/lib/vst and PREFIX/lib/lv2 (a prefix given, /usr/lib/... for /usr). It first installs into a scratch folder to learn the file list,
# and refuses (one line, exit 1, nothing changed) when a folder cannot be
# written or a file it would replace is not from an earlier install of ours.
# The list of what it put there, with the folders it made, is the manifest
# PREFIX/share/tanglewire/install-manifest.txt that ./run uninstall reads.
set -euo pipefail
ROOT=${TW_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
BUILD=${TW_BUILD:-$ROOT/build}
say() { echo "install: $*" >&2; }

prefix="" build_first=1
while [ $# -gt 0 ]; do
  case $1 in
    --prefix) [ $# -ge 2 ] && [ -n "$2" ] || { say "--prefix needs a folder"; exit 2; }; prefix=$2; shift 2 ;;
    --no-build) build_first=0; shift ;;  # the build in $TW_BUILD is already current
    *) say "unknown argument '$1' (usage: ./run install [--prefix DIR])"; exit 2 ;;
  esac
done
if [ -z "$prefix" ]; then
  [ -n "${HOME:-}" ] || { say "HOME is not set"; exit 2; }
  prefix=$HOME/.local vstdir=$HOME/.vst lv2dir=$HOME/.lv2
else
  case $prefix in /*) ;; *) prefix=$PWD/$prefix ;; esac
  vstdir=lib/vst lv2dir=lib/lv2
fi
prefix=${prefix%/}
manifest_dir=$prefix/share/tanglewire
manifest=$manifest_dir/install-manifest.txt

if [ $build_first = 1 ]; then
  (cd "$ROOT" && ./run build) >/dev/null || { say "the build failed (run ./run build to see why)"; exit 1; }
fi
# The plug-in folders are part of the build's install rules.
cmake -S "$ROOT" -B "$BUILD" -DTW_INSTALL_VSTDIR="$vstdir" -DTW_INSTALL_LV2DIR="$lv2dir" >/dev/null
# The man pages, where help2man is there to make them.
if grep -q '^TW_HELP2MAN:FILEPATH=/' "$BUILD/CMakeCache.txt"; then
  cmake --build "$BUILD" --target tw_man_pages >/dev/null || { say "could not make the man pages"; exit 1; }
fi

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
if ! DESTDIR=$stage cmake --install "$BUILD" --prefix "$prefix" >"$stage.log" 2>&1; then
  say "cmake --install failed: $(tail -n 1 "$stage.log")"; rm -f "$stage.log"; exit 1
fi
rm -f "$stage.log"
mapfile -t files < <(cd "$stage" && find . -type f -o -type l | sed 's|^\.||' | sort)
mapfile -t folders < <(cd "$stage" && find . -mindepth 1 -type d | sed 's|^\.||' | sort)
[ ${#files[@]} -gt 0 ] || { say "nothing to install"; exit 1; }

# Files of an earlier install may be replaced; anything else in the way is not ours.
declare -A ours=()
if [ -f "$manifest" ]; then
  while read -r kind path; do [ "$kind" = file ] && ours[$path]=1; done <"$manifest"
fi
for f in "${files[@]}" "$manifest"; do
  if { [ -e "$f" ] || [ -L "$f" ]; } && [ -z "${ours[$f]:-}" ]; then
    say "$f exists and was not installed by us; not installing anything"; exit 1
  fi
done
# Every folder the install writes in or makes (even an empty one): its
# nearest existing folder must be writable.
declare -A made=()
missing=()
for d in "${folders[@]}"; do [ -d "$d" ] || missing+=("$d/."); done
for f in "${files[@]}" "$manifest" "${missing[@]}"; do
  d=$(dirname "$f")
  while [ ! -d "$d" ]; do
    [ -e "$d" ] && { say "$d is in the way and is not a folder; not installing anything"; exit 1; }
    made[$d]=1
    d=$(dirname "$d")
  done
  probe=$(mktemp -p "$d" .tw-install-probe.XXXXXX 2>/dev/null) ||
    { say "cannot write in $d; not installing anything"; exit 1; }
  rm -f "$probe"
done

# The real install; undone if it stops half-way.
undo() {
  local f d
  for f in "${files[@]}"; do [ -n "${ours[$f]:-}" ] || rm -f "$f"; done
  for d in $(printf '%s\n' "${!made[@]}" | sort -r); do rmdir "$d" 2>/dev/null || true; done
}
if ! cmake --install "$BUILD" --prefix "$prefix" >"$stage/log" 2>&1; then
  undo; say "cmake --install failed, undone: $(tail -n 1 "$stage/log")"; exit 1
fi
# A folder made by an earlier install stays recorded as ours.
if [ -f "$manifest" ]; then
  while read -r kind path; do [ "$kind" = dir ] && made[$path]=1; done <"$manifest"
fi
mkdir -p "$manifest_dir"
{
  for f in "${files[@]}" "$manifest"; do echo "file $f"; done
  for d in $(printf '%s\n' "${!made[@]}" | sort); do echo "dir $d"; done
} >"$manifest.new"
mv "$manifest.new" "$manifest"
echo "installed ${#files[@]} files under $prefix$([ "$vstdir" = lib/vst ] || echo " and the plug-in in $vstdir and $lv2dir") (list: $manifest)"
