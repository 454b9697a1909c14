#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Lists the dynamic symbols a library defines; they must be exactly
# CreateMachine and GetInfo.
set -euo pipefail
got=$(nm -D --defined-only "$1" | awk '{print $3}' | sort | tr '\n' ' ')
if [ "$got" != "CreateMachine GetInfo " ]; then
  echo "exports of $1: $got" >&2
  exit 1
fi
