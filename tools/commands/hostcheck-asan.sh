#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# ./run hostcheck-asan   the Ardour checks with the plug-in under AddressSanitizer
# The VST 2.x module and the LV2 bundle are built with gcc and
# -fsanitize=address into build-hostasan/, and the Ardour check
# (tools/hostcheck/ardour/check.sh) runs them with gcc's sanitizer runtime
# preloaded into every Ardour process: the VST and the LV2 build once each,
# then both under load (16 instances, each track exported alone too).
# Ardour itself is not instrumented, but the runtime's allocator and checked
# library calls serve it as well, so Ardour's own heap faults are reported
# too. The code is built to go on after a report (halt_on_error=0), so one of
# Ardour's reports does not hide a later one of ours; leaks are not looked
# for (Ardour leaks at exit). Every report is sorted by its stack: one with a
# frame of ours (the plug-in's library or the project's sources) fails the
# run; Ardour's own are counted and named. Everything is kept in
# build-hostasan/hostcheck/ (each check's session and logs, and the reports,
# asan/NAME.PID).
set -euo pipefail
ROOT=${TW_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
BUILD=$ROOT/build-hostasan
OUT=$BUILD/hostcheck
HC=$ROOT/tools/hostcheck/ardour
[ $# -eq 0 ] || { echo "usage: ./run hostcheck-asan" >&2; exit 2; }

runtime=$(readlink -f "$(gcc -print-file-name=libasan.so)")
[ -f "$runtime" ] || { echo "hostcheck-asan: gcc has no AddressSanitizer runtime (libasan)" >&2; exit 1; }

flags="-fsanitize=address -fsanitize-recover=address -fno-omit-frame-pointer"
echo "== build (gcc, AddressSanitizer) in $BUILD"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=address \
  -DCMAKE_MODULE_LINKER_FLAGS=-fsanitize=address >/dev/null
# The bundle's description is written by a program of this build, which
# runs under the sanitizer too.
ASAN_OPTIONS=detect_leaks=0 cmake --build "$BUILD" -j "$JOBS" \
  --target tanglewire_vs tanglewire_lv2 tanglewire_lv2_ui >/dev/null
vst=$BUILD/plugin/tanglewire-vs.so
for m in "$vst" "$BUILD/lv2/tanglewire.lv2/tanglewire.so"; do
  ldd "$m" | grep -q 'libasan\.so' || { echo "hostcheck-asan: $m is not built with the sanitizer" >&2; exit 1; }
done

# A runtime preloaded into a program not built with it sets itself up at the
# first malloc, which in Ardour comes from a library's constructor holding a
# glibc locale or gettext lock (p11-kit's, through gnutls); a failed lookup
# of swift_demangle there, whose error message goes through gettext, leaves
# the lock broken and the process hangs later (in any program linking
# p11-kit, with gcc's and with clang's runtime, with or without a plug-in).
# A stub of that one symbol, preloaded after the runtime, keeps the lookup
# from failing (tools/hostcheck/ardour/swift_demangle_stub.c).
stub=$BUILD/swift_demangle_stub.so
gcc -shared -fPIC -O2 -Wall -Wextra -o "$stub" "$HC/swift_demangle_stub.c"
export HC_PRELOAD=$runtime:$stub
asan_options=detect_leaks=0:halt_on_error=0

rm -rf "$OUT"
mkdir -p "$OUT/asan"
failed=()
check() { # name, check.sh arguments...
  local name=$1 rc=0 start=$SECONDS; shift
  echo "== $name (preloaded: $HC_PRELOAD)"
  ASAN_OPTIONS="$asan_options:log_path=$OUT/asan/$name" \
    bash "$HC/check.sh" "$@" --keep "$OUT/$name" || rc=$?
  echo "   ($name: exit $rc, $((SECONDS - start)) s)"
  [ "$rc" -eq 0 ] || failed+=("$name (exit $rc)")
}
vst_args=(--plugin "$vst" --name Tanglewire --expect-params 38 --expect-programs 32)
lv2_args=(--format lv2 --plugin http://tanglewire-audio.example/plugins/tanglewire
          --lv2-path "$BUILD/lv2" --expect-params 41 --expect-programs 8)
# With 16 tracks a 4096-frame period, with which Ardour's own export does
# not overrun (see check.sh).
load=(--instances 16 --each-track --buffer 4096 --min-peak 0.00005)
check vst "${vst_args[@]}" --min-peak 0.001 --program 0
check lv2 "${lv2_args[@]}" --min-peak 0.001 --program 4
check vst-16 "${vst_args[@]}" "${load[@]}"
check lv2-16 "${lv2_args[@]}" "${load[@]}"

echo "== sanitizer reports"
shopt -s nullglob
rc=0
python3 "$HC/asan_reports.py" "$ROOT" "$OUT/asan"/* || rc=$?
[ ${#failed[@]} -eq 0 ] || { echo "hostcheck-asan: checks failed: ${failed[*]}"; rc=1; }
[ $rc -eq 0 ] && echo "hostcheck-asan: passed, no report with a frame of ours (kept in $OUT)"
exit $rc
