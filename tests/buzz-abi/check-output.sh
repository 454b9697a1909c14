#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# check-output.sh EXPECTED COMMAND...: the command's output (carriage
# returns dropped) must equal EXPECTED, and it must succeed.
set -euo pipefail
expected=$1; shift
got=$("$@" | tr -d '\r')
if ! diff -u "$expected" <(printf '%s\n' "$got"); then
  echo "output of $* differs from $expected" >&2
  exit 1
fi
