#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The musician's settings (sustain pedal, Scala tuning) found again after
# reopening an Ardour session, through the saved chunk:
#
#   musician.sh --plugin PATH --render TOOL
#
# Runs the host check (check.sh) and keeps its session; puts into it the bank
# chunk with the settings block that TOOL saves with --sustain --scl; a new
# Ardour process opens the session (the plug-in takes the chunk and switches
# its program-chunks flag on), changes the volume, saves it again (Ardour
# saves the chunk) and closes; the saved chunk must hold the settings and the
# new volume. One "PASS: musician: ..."
# or "FAIL: musician: ..." line; exit 0 when it passed.
set -uo pipefail
export LC_ALL=C
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
PLUGIN="" RENDER=""
while [ $# -gt 0 ]; do
  case $1 in
    --plugin) PLUGIN=$2; shift 2 ;;
    --render) RENDER=$2; shift 2 ;;
    *) echo "musician.sh: unknown argument '$1'" >&2; exit 2 ;;
  esac
done
[ -f "$PLUGIN" ] && [ -x "$RENDER" ] || { echo "musician.sh: --plugin FILE and --render TOOL are required" >&2; exit 2; }
W=$(mktemp -d "${TMPDIR:-/tmp}/hostcheck-musician.XXXXXX") || exit 2
trap 'rm -rf "$W"' EXIT
fail() { echo "FAIL: musician: $*"; exit 1; }

bash "$HERE/check.sh" --plugin "$PLUGIN" --program 0 --keep "$W/run" >"$W/check.log" 2>&1 ||
  fail "the host check did not pass: $(grep -m1 '^FAIL' "$W/check.log")"
# The check leaves program 1 current; the chunk keeps it.
cat >"$W/just.scl" <<'SCL'
! just.scl
Just major, 5-limit
 7
 9/8
 5/4
 4/3
 3/2
 5/3
 15/8
 2/1
SCL
"$RENDER" --plugin "$PLUGIN" --program 1 --sustain --scl "$W/just.scl" --save-fxb "$W/bank.fxb" --chunks \
  >"$W/render.log" 2>&1 || fail "the render tool made no bank: $(tail -n 1 "$W/render.log")"
SESSION=$W/run/session/hostcheck.ardour
msg=$(python3 "$HERE/musician_chunk.py" inject "$SESSION" "$W/bank.fxb") || fail "$msg"

# The environment check.sh gives Ardour: the run's own home, the plug-in copy.
R=$W/run
export HOME=$R/home XDG_CONFIG_HOME=$R/home/config XDG_CACHE_HOME=$R/home/cache XDG_DATA_HOME=$R/home/data
export LXVST_PATH=$R/plugins
unset DISPLAY WAYLAND_DISPLAY VST_PATH VST3_PATH
(cd "$R" && timeout -k 5 120 ardour7-lua "$HERE/lua/resave.lua" "$R/run.lua" </dev/null >"$W/resave.log" 2>&1)
rc=$?
grep -q '^HC saved=1' "$W/resave.log" && [ "$rc" = 0 ] ||
  fail "the Ardour process that reopens and saves the session ended with $rc: $(grep -m1 -E '^HC error=|Error' "$W/resave.log" || tail -n 1 "$W/resave.log")"
msg=$(python3 "$HERE/musician_chunk.py" verify "$SESSION" "Just major, 5-limit" 1 0.75) || fail "$msg"
echo "PASS: musician: reopened and saved again by Ardour, ${msg#ok: }"
