#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# ThreadSanitizer: builds (clang, build-tsan/) only the tests that use more
# than one thread, and the modules and host they load, then runs them. A
# module loaded with dlopen runs under the test executable's runtime. Any
# report fails the step; there is no suppression file.
set -euo pipefail
ROOT=${TW_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
BUILD_TSAN=${TW_BUILD_TSAN:-$ROOT/build-tsan}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}

cmake -S "$ROOT" -B "$BUILD_TSAN" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTW_TSAN=ON >/dev/null

# binary (relative to the build) and the gtest filter of its threaded cases
runs=(
  "tests/threads/threads_test *"
  "tests/threads/musician_threads_test *"
  "tests/threads/tonalink_threads_test *"
  "tests/torture/plugin_torture_test *"
  "tests/scalepeer/tonalink_test TonalinkBinding.ChordListSwapsWhileTicking"
  "tests/editor/editor_window_test *Thread*"
  "tests/editor/editor_kit_test CBitmapResources.*"
  "tests/engine-blocks/engine_blocks_tests *Thread*"
  "tests/scalepeer-dialogs/scalepeer_dialogs_sessions_test *"
)
targets=(tanglewire_vs tonalink tonalink-host)
for r in "${runs[@]}"; do targets+=("$(basename "${r%% *}")"); done
cmake --build "$BUILD_TSAN" -j "$JOBS" --target "${targets[@]}"

export TSAN_OPTIONS="halt_on_error=1 abort_on_error=0 exitcode=66 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
for r in "${runs[@]}"; do
  bin=${r%% *}
  filter=${r#* }
  echo "-- $bin ($filter)"
  "$BUILD_TSAN/$bin" --gtest_filter="$filter" --gtest_brief=1
done
echo "thread sanitizer: no reports"
