#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Real host: the project's own Ardour check (tools/hostcheck/ardour/) scans,
# plays (and must hear the notes), saves, restores and unloads the plug-in of
# the gcc build in $TW_BUILD; once with the first program, once with one that
# sounds quite different, and 16 at once. First, its install step must refuse
# an install that would remove a package (apt-get and id faked, nothing
# installed).
set -euo pipefail
here=$TW_ROOT/tools/hostcheck/ardour
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
cat >"$fake/apt-get" <<'SH'
#!/bin/sh
case "$*" in
  *-s*) echo "Inst ardour (1:7.3.0 Debian:12)"; echo "Remv libjack-dev [1.9.21]" ;;
  update*) ;;
  *) echo "the real install must not run" >&2; touch "$(dirname "$0")/installed"; exit 1 ;;
esac
SH
printf '#!/bin/sh\necho 0\n' >"$fake/id"
chmod +x "$fake/apt-get" "$fake/id"
if out=$(PATH="$fake:$PATH" HC_FORCE_INSTALL=1 bash "$here/install-ardour.sh"); then
  echo "FAIL: the install step went ahead although apt would remove a package: $out"; exit 1
fi
if [ -e "$fake/installed" ] || [[ $out != *"would remove libjack-dev"* ]]; then
  echo "FAIL: the install step did not refuse cleanly: $out"; exit 1
fi
echo "PASS: install step: $out"

# The play step's sound check: a file whose notes sound but whose peak blows
# up to 20 (still finite) fails at the default limit of 16, passes with 0.
python3 - "$fake/loud.wav" <<'PY'
import struct, sys
rate, ch = 1000, 2
s = [0.0] * (500 * ch) + [0.5] * (1500 * ch)
s[3000] = 20.0
data = struct.pack("<%df" % len(s), *s)
fmt = struct.pack("<HHIIHH", 3, ch, rate, rate * ch * 4, ch * 4, 32)
body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
open(sys.argv[1], "wb").write(b"RIFF" + struct.pack("<I", len(body)) + body)
PY
wav_check() { python3 "$here/wav_check.py" "$fake/loud.wav" 1000 2 0.001 0.5 0.5 2 "$1"; }
if out=$(wav_check 16) || [[ $out != "bad peak 20.0000 above the limit 16"* ]]; then
  echo "FAIL: the sound check let a peak of 20 through the limit of 16: $out"; exit 1
fi
wav_check 0 >/dev/null || { echo "FAIL: the sound check refused a peak of 20 with no limit"; exit 1; }
echo "PASS: sound check: $out"

# The sorting of sanitizer reports (./run hostcheck-asan): a report whose
# stacks hold no frame of ours is the host's; one with a frame of our library
# or sources (here only where the memory was freed) is ours and fails.
cat >"$fake/asan.1" <<LOG
==1==ERROR: AddressSanitizer: attempting double-free on 0x602000000010 in thread T3:
    #0 0x7f00 in __interceptor_free ../../../../src/libsanitizer/asan/asan_malloc_linux.cpp:52
    #1 0x7f01 in ARDOUR::ExportGraphBuilder::reset() (/usr/lib/ardour7/libardour.so.3+0x5a1b2c)
SUMMARY: AddressSanitizer: double-free ../../../../src/libsanitizer/asan/asan_malloc_linux.cpp:52 in __interceptor_free
==1==ERROR: AddressSanitizer: heap-use-after-free on address 0x603000000040 at pc 0x7f02 bp 0x7f03 sp 0x7f04
READ of size 4 at 0x603000000040 thread T5
    #0 0x7f05 in ARDOUR::LV2Plugin::run(unsigned int, bool) (/usr/lib/ardour7/libardour.so.3+0x4b0c1d)
freed by thread T0 here:
    #0 0x7f06 in operator delete(void*) ../../../../src/libsanitizer/asan/asan_new_delete.cpp:152
    #1 0x7f07 in tw::Voice::release() $TW_ROOT/engine/Voice.cpp:88
SUMMARY: AddressSanitizer: heap-use-after-free (/usr/lib/ardour7/libardour.so.3+0x4b0c1d)
LOG
if out=$(python3 "$here/asan_reports.py" "$TW_ROOT" "$fake/asan.1") ||
   [[ $out != *"OURS: asan.1: heap-use-after-free, first frame of ours: tw::Voice::release() $TW_ROOT/engine/Voice.cpp:88"* ]] ||
   [[ $out != *"host: 1x attempting double-free at ARDOUR::ExportGraphBuilder::reset()"* ]]; then
  echo "FAIL: the sanitizer reports were not sorted into ours and Ardour's: $out"; exit 1
fi
python3 "$here/asan_reports.py" "$TW_ROOT" >/dev/null || { echo "FAIL: no sanitizer report counted as a fault"; exit 1; }
echo "PASS: sanitizer reports: one of ours, one of Ardour's"

plugin=$TW_BUILD/plugin/tanglewire-vs.so
for program in 0 4; do
  bash "$here/check.sh" --plugin "$plugin" --name Tanglewire --expect-params 38 \
    --expect-programs 32 --min-peak 0.001 --program "$program"
done
# Under load: 16 instances on 16 tracks, programs 0 to 15 (the Init ones are
# quiet: a lower peak), the mix and each track alone exported, each must
# sound; a 4096-frame period, with which Ardour's own export does not overrun.
# Ardour 7.3 corrupts its own heap now and then over the 17 exports on a busy
# machine; when it crashed inside its own code twice in a row (exit 3: no
# frame of the plug-in in either backtrace), the 16 instances are checked
# again with the mix export alone, which must pass.
sixteen=(--plugin "$plugin" --name Tanglewire --expect-params 38 --expect-programs 32
         --min-peak 0.00005 --instances 16 --buffer 4096)
rc=0
bash "$here/check.sh" "${sixteen[@]}" --each-track || rc=$?
if [ "$rc" -eq 3 ]; then
  echo "NOTE: Ardour crashed inside its own code twice during the per-track exports; the 16 instances again, the mix export alone"
  bash "$here/check.sh" "${sixteen[@]}"
elif [ "$rc" -ne 0 ]; then
  exit "$rc"
fi

# The musician's settings (sustain pedal, Scala tuning) found again after
# Ardour reopens a session saved with them, through the chunk.
bash "$here/musician.sh" --plugin "$plugin" --render "$TW_BUILD/hosts/tanglewire-render/tanglewire-render"
