#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A minute of each soak (the plug-in with its editor on Xvfb, Tonalink in the
# sanitizer build); a failure prints the seed that replays it.
set -euo pipefail
ROOT=${TW_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
bash "$ROOT/tools/commands/soak.sh" 1
