#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# check.sh MACHINE.so TONALINK-HOST [KEEP-DIR]: Tonalink in Buzztrax, Debian's
# machine host. With a private gstreamer registry and a plug-in folder
# holding only Buzztrax's machine loader and the elements its pipelines
# need (Debian's fluidsynth plug-in crashes by itself at scan), and the
# machine in a folder of its own named by BML_PATH, with scales.txt beside
# it:
#  1. gst-inspect-1.0 lists the machine's element with the six parameters as
#     GetInfo gives them, and Root's value texts as our own host's;
#  2. gst-launch-1.0 -f runs the element for three seconds;
#  3. buzztrax-cmd reads a song that places Tonalink, wires it to the
#     master and changes all six parameters in a pattern: no machine
#     missing, one wire; and encodes it to a WAV file;
#  4. no instance showed a message box (the scale library beside the
#     machine is found).
# Every step runs under gdb: a crash with a frame of Tonalink fails at once;
# one inside Buzztrax's or gstreamer's own code is run again once, with the
# reason printed.
set -euo pipefail
machine=$(realpath "$1") host=$(realpath "$2") keep=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
gst=/usr/lib/x86_64-linux-gnu/gstreamer-1.0
for tool in gst-inspect-1.0 gst-launch-1.0 buzztrax-cmd gdb; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (./run setup)"; exit 1; }
done
[ -e "$gst/libgstbml.so" ] || { echo "FAIL: Buzztrax's gstreamer plug-in is not installed"; exit 1; }

work=$(mktemp -d /tmp/tonalink-buzztrax-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/plugins" "$work/machines" "$work/home"
for p in libgstbml libgstcoreelements libgstaudioconvert libgstaudioresample libgstaudiorate \
         libgstadder libgstvolume libgstaudiofx libgstlevel libgstwavenc libgstencoding \
         libbuzztraxaudio; do
  [ -e "$gst/$p.so" ] || { echo "FAIL: $gst/$p.so is not installed"; exit 1; }
  ln -s "$gst/$p.so" "$work/plugins/"
done
cp "$machine" "$work/machines/Tonalink.so"
cp "$here/../../../scalepeer/scales.txt" "$work/machines/scales.txt"
export GST_REGISTRY=$work/registry.bin GST_REGISTRY_FORK=no GST_PLUGIN_SYSTEM_PATH_1_0= \
  GST_PLUGIN_PATH_1_0=$work/plugins BML_PATH=$work/machines HOME=$work/home \
  XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache \
  XDG_DATA_HOME=$work/home/.local/share
unset DISPLAY

# run NAME COMMAND...: under gdb, output in $work/NAME.log; returns the
# command's status. A crash in code of ours fails the check.
run() {
  local name=$1; shift
  local attempt status
  for attempt in 1 2; do
    status=0
    timeout 300 gdb -q -batch -return-child-result -ex 'set pagination off' \
      -ex 'handle SIGPIPE nostop noprint' -ex run -ex 'thread apply all bt' \
      --args "$@" >"$work/$name.log" 2>&1 || status=$?
    if ! grep -q "received signal SIG" "$work/$name.log"; then
      return $status
    fi
    local reason
    reason=$(grep -m1 "received signal SIG" "$work/$name.log")
    if grep -qE "Tonalink\.so|/scalepeer/|/platform/buzz/|/platform/win/|/platform/mfc/" \
        "$work/$name.log"; then
      echo "FAIL: $name crashed with a frame of Tonalink ($reason):"
      sed -n '/received signal/,$p' "$work/$name.log" | head -n 60
      exit 1
    fi
    echo "$name: crashed inside the host's own code ($reason)"
    sed -n '/received signal/,/^$/p' "$work/$name.log" | head -n 20
    [ $attempt -eq 1 ] && echo "$name: running it once more"
  done
  echo "FAIL: $name crashed inside the host twice"
  exit 1
}

# 1. The element and its properties.
run inspect-plugin gst-inspect-1.0 bml || { cat "$work/inspect-plugin.log"; echo "FAIL: gst-inspect-1.0 bml"; exit 1; }
grep -q "bml-Tonalink" "$work/inspect-plugin.log" \
  || { cat "$work/inspect-plugin.log"; echo "FAIL: Buzztrax's plug-in lists no bml-Tonalink element"; exit 1; }
run inspect gst-inspect-1.0 bml-Tonalink || { cat "$work/inspect.log"; echo "FAIL: gst-inspect-1.0 bml-Tonalink"; exit 1; }
printf 'machine A tonalink\ntexts A 1 0 11 1\n' >"$work/root-texts.tls"
"$host" --module "$machine" --program-dir "$work/machines" "$work/root-texts.tls" >"$work/root-texts.txt"
python3 "$here/compare-properties.py" "$machine" "$work/inspect.log" "$work/root-texts.txt"
echo "PASS: gst-inspect-1.0 lists bml-Tonalink with the parameters of GetInfo and our value texts"

# 2. A pipeline run: 3 seconds of buffers of 1/8 s.
run launch gst-launch-1.0 -f bml-Tonalink num-buffers=24 Scale=3 Root=9 Peer-Me=20000 \
  Targ-Track=254 ! audioconvert ! fakesink sync=true \
  || { tail -n 20 "$work/launch.log"; echo "FAIL: gst-launch-1.0 of bml-Tonalink"; exit 1; }
grep -q "Got EOS" "$work/launch.log" || { tail -n 20 "$work/launch.log"; echo "FAIL: the pipeline did not reach its end"; exit 1; }
echo "PASS: gst-launch-1.0 ran bml-Tonalink to its end ($(grep -o 'Execution ended after [0-9:.]*' "$work/launch.log" | head -n 1))"

# 3. A song.
song=$here/tonalink-song.xml
run info buzztrax-cmd -c info -i "$song" || { tail -n 20 "$work/info.log"; echo "FAIL: buzztrax-cmd -c info"; exit 1; }
for want in "song.setup.number_of_missing_machines: 0" "song.setup.number_of_wires: 1" \
            "song.setup.number_of_machines: 2"; do
  grep -qF "$want" "$work/info.log" || { grep '^song' "$work/info.log"; echo "FAIL: the song's info lacks '$want'"; exit 1; }
done
run encode buzztrax-cmd -c encode -i "$song" -o "$work/song.wav" \
  || { tail -n 20 "$work/encode.log"; echo "FAIL: buzztrax-cmd -c encode"; exit 1; }
[ "$(head -c 4 "$work/song.wav" 2>/dev/null | tr -d "\\0")" = RIFF ] && [ "$(stat -c %s "$work/song.wav")" -gt 44 ] \
  || { tail -n 20 "$work/encode.log"; echo "FAIL: the encode wrote no WAV file"; exit 1; }
echo "PASS: buzztrax-cmd placed Tonalink with no machine missing and encoded the song ($(stat -c %s "$work/song.wav") bytes of WAV)"
# The scale library beside the machine was found in every instance: no box.
if grep -h -A3 '^\[message box\]' "$work"/*.log; then
  echo "FAIL: Tonalink showed a message box in Buzztrax"
  exit 1
fi
echo "PASS: every Tonalink instance found scales.txt beside the machine (no message box)"
if [ -n "$keep" ]; then mkdir -p "$keep"; cp "$work"/*.log "$work"/*.txt "$work/song.wav" "$keep/"; fi
