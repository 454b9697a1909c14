#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# check-exports-windows.sh OBJDUMP DLL: the DLL exports exactly CreateMachine
# and GetInfo by those names (no decoration) and imports only from system
# libraries.
set -euo pipefail
objdump=$1 dll=$2
table=$("$objdump" -p "$dll")
exports=$(awk '/\[Ordinal\/Name Pointer\] Table/ {on=1; next} on && /^\t\[/ {print $NF; next} on {on=0}' <<<"$table" | sort | tr '\n' ' ')
if [ "$exports" != "CreateMachine GetInfo " ]; then
  echo "exports of $dll: $exports" >&2
  exit 1
fi
system="kernel32.dll user32.dll msvcrt.dll"
for lib in $(awk '/DLL Name:/ {print tolower($3)}' <<<"$table"); do
  case " $system " in
    *" $lib "*) ;;
    *) echo "$dll imports from $lib, which is not a system library" >&2; exit 1 ;;
  esac
done
