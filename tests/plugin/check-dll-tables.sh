#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks a Windows build of the plug-in from its PE tables (objdump -p):
#   check-dll-tables.sh OBJDUMP DLL pei-x86-64|pei-i386
# the file format (bitness), the export names (exactly VSTPluginMain and
# main, undecorated), the imported DLLs (only ones every Windows has) and
# the code's vector moves (none that needs an aligned stack).
set -eu
objdump=$1 dll=$2 format=$3
tables=$("$objdump" -p "$dll") || { echo "$dll: objdump cannot read it" >&2; exit 1; }
actual_format=$(printf '%s\n' "$tables" | sed -n 's/.*file format \([^ ]*\).*/\1/p' | head -n 1)
echo "format: $actual_format"
[ "$actual_format" = "$format" ] || { echo "$dll: file format $actual_format, expected $format" >&2; exit 1; }

exports=$(printf '%s\n' "$tables" \
  | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *[0-9]*\] //p' \
  | LC_ALL=C sort | tr '\n' ' ')
echo "exports: $exports"
[ "$exports" = "VSTPluginMain main " ] || { echo "$dll: exports '$exports', expected 'VSTPluginMain main '" >&2; exit 1; }

imports=$(printf '%s\n' "$tables" | sed -n 's/^[[:space:]]*DLL Name: //p' \
  | tr '[:upper:]' '[:lower:]' | LC_ALL=C sort -u | tr '\n' ' ')
echo "imports: $imports"
[ -n "$imports" ] || { echo "$dll: no import table found" >&2; exit 1; }
for name in $imports; do
  case $name in
    kernel32.dll|user32.dll|gdi32.dll|comdlg32.dll|msvcrt.dll) ;;  # comdlg32: the Open dialog of the tuning menu
    *) echo "$dll: imports $name, which not every Windows has" >&2; exit 1 ;;
  esac
done

# No aligned vector move in the code: gcc on Windows does not realign the
# stack for 32- and 64-byte locals (and 32-bit Windows keeps only 4 bytes of
# stack alignment), so an aligned AVX or AVX-512 move of a spilled register
# would fault on a host's thread. 64-bit may keep 16-byte SSE ones (its
# stack is 16-byte aligned); 32-bit none.
if [ "$format" = pei-x86-64 ]; then wide='[yz]mm'; else wide='[xyz]mm'; fi
aligned=$("$objdump" -d --no-show-raw-insn "$dll" \
  | grep -E '[[:space:]]v?mov(ap[sd]|dqa(32|64)?)[[:space:]]' | grep -E "%$wide" | grep -F '(' || true)
echo "aligned vector moves: $(printf '%s' "$aligned" | grep -c . || true)"
[ -z "$aligned" ] || { echo "$dll: aligned vector moves to memory:" >&2; printf '%s\n' "$aligned" | head -n 5 >&2; exit 1; }
