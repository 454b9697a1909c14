#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The 32-bit Windows tests run under wine32, a package of the i386
# architecture: add that architecture to dpkg once (the package step that
# follows runs apt-get update).
set -euo pipefail
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "setup: adding the i386 architecture to dpkg (wine32 runs the 32-bit Windows tests)"
  $sudo dpkg --add-architecture i386
fi
