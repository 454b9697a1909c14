#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Real-host check: Ardour 7, headless through its Lua session tool, scans a
# plug-in, plays it on a MIDI track into an export, saves, reopens the session
# in a new process and finds the changed state again, then unloads it.
#
#   check.sh --plugin PATH|URI [--format vst|lv2] [--lv2-path DIR]
#            [--expect-params N] [--expect-programs N] [--min-peak X] [--max-peak X]
#            [--name NAME] [--program N] [--program-after N] [--notes 60,64,67]
#            [--note-seconds S] [--rate HZ] [--instances N] [--each-track]
#            [--buffer FRAMES] [--keep DIR]
#
# --each-track: instance n plays program (--program + n - 1) modulo the
# program count, and besides the whole mix each track is exported alone
# (the others muted); every track must sound. --buffer: the engine's period
# (default: the backend's own). With 16 tracks and the default period,
# Ardour 7.3's export overruns a buffer of its own about one run in three
# (a crash in PortExportChannel's destructor, with any plug-in); with 4096
# it does not.
# One "PASS: step: ..." or "FAIL: step: ..." line per step (ardour, scan,
# load, play, save, restore, unload), then "N passed, M failed". Exit 0 when
# every step passed, 1 when one failed, 2 for a bad command line, 3 when a
# step failed because Ardour crashed inside its own code twice in a row (no
# frame of the plug-in in either backtrace). The play step fails when the
# export's peak passes --max-peak (default 16, +24 dBFS; 0 turns the limit
# off).
# HC_PRELOAD (environment): libraries preloaded into every Ardour process
# (LD_PRELOAD: the scanner, the sessions and their children), such as the
# sanitizer runtime of a plug-in built with one (./run hostcheck-asan).
set -uo pipefail
export LC_ALL=C
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ARDOUR_LIB=${ARDOUR_LIB:-/usr/lib/ardour7}

usage() { awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "${BASH_SOURCE[0]}"; }
bad_usage() { echo "check.sh: $*" >&2; exit 2; }

FORMAT=vst PLUGIN="" LV2_PATH="" EXPECT_PARAMS="" EXPECT_PROGRAMS="" MIN_PEAK=0.001 MAX_PEAK=16
NAME="" PROGRAM=0 PROGRAM_AFTER="" NOTES=60,64,67 NOTE_SECONDS=0.5 RATE=44100
INSTANCES=1 KEEP="" EACH_TRACK=0 BUFFER=0
LEAD=0.5 TAIL=1.0 PARAM_VALUE=0.123456
while [ $# -gt 0 ]; do
  case $1 in
    -h|--help) usage; exit 0 ;;
    --each-track) EACH_TRACK=1; shift; continue ;;
    --format|--plugin|--lv2-path|--expect-params|--expect-programs|--min-peak|--max-peak|--name|\
    --program|--program-after|--notes|--note-seconds|--rate|--instances|--keep|--buffer)
      [ $# -ge 2 ] || bad_usage "$1 needs a value"
      v=$2
      case $1 in
        --format) FORMAT=$v ;; --plugin) PLUGIN=$v ;; --lv2-path) LV2_PATH=$v ;;
        --expect-params) EXPECT_PARAMS=$v ;; --expect-programs) EXPECT_PROGRAMS=$v ;;
        --min-peak) MIN_PEAK=$v ;; --max-peak) MAX_PEAK=$v ;; --name) NAME=$v ;; --program) PROGRAM=$v ;;
        --program-after) PROGRAM_AFTER=$v ;; --notes) NOTES=$v ;;
        --note-seconds) NOTE_SECONDS=$v ;; --rate) RATE=$v ;;
        --instances) INSTANCES=$v ;; --keep) KEEP=$v ;; --buffer) BUFFER=$v ;;
      esac
      shift 2 ;;
    *) bad_usage "unknown argument '$1' (see --help)" ;;
  esac
done
whole() { [[ $1 =~ ^[0-9]+$ ]]; }
number() { [[ $1 =~ ^[0-9]*\.?[0-9]+([eE][-+]?[0-9]+)?$ ]]; }
[ -n "$PLUGIN" ] || bad_usage "--plugin is required"
case $FORMAT in vst|lv2) ;; *) bad_usage "--format must be vst or lv2" ;; esac
[ -z "$EXPECT_PARAMS" ] || whole "$EXPECT_PARAMS" || bad_usage "--expect-params must be a whole number"
[ -z "$EXPECT_PROGRAMS" ] || whole "$EXPECT_PROGRAMS" || bad_usage "--expect-programs must be a whole number"
[ -z "$PROGRAM_AFTER" ] || whole "$PROGRAM_AFTER" || bad_usage "--program-after must be a whole number"
whole "$PROGRAM" || bad_usage "--program must be a whole number"
number "$MIN_PEAK" || bad_usage "--min-peak must be a number"
number "$MAX_PEAK" || bad_usage "--max-peak must be a number"
number "$NOTE_SECONDS" || bad_usage "--note-seconds must be a number"
[[ $NOTES =~ ^[0-9]{1,3}(,[0-9]{1,3})*$ ]] || bad_usage "--notes must look like 60,64,67"
whole "$RATE" && [ "$RATE" -ge 8000 ] && [ "$RATE" -le 192000 ] || bad_usage "--rate must be 8000 to 192000"
whole "$BUFFER" && [ "$BUFFER" -le 8192 ] || bad_usage "--buffer must be 0 (the backend's) to 8192"
whole "$INSTANCES" && [ "$INSTANCES" -ge 1 ] && [ "$INSTANCES" -le 64 ] || bad_usage "--instances must be 1 to 64"

PASSED=0 FAILED=0
pass() { echo "PASS: $1: $2"; PASSED=$((PASSED + 1)); }
fail() { echo "FAIL: $1: $2"; FAILED=$((FAILED + 1)); }
HOST_CRASHES=0
finish() {
  echo "$PASSED passed, $FAILED failed"
  [ "$FAILED" -eq 0 ] && exit 0
  [ "$HOST_CRASHES" -eq 0 ] || exit 3
  exit 1
}
skip_rest() { # reason, steps...
  local why=$1 s; shift
  for s in "$@"; do fail "$s" "not run ($why)"; done
  finish
}
STEPS=(ardour scan load play save restore unload)
after() { # the steps after the named one
  local s seen=0 out=()
  for s in "${STEPS[@]}"; do
    [ $seen = 1 ] && out+=("$s")
    [ "$s" = "$1" ] && seen=1
  done
  echo "${out[@]}"
}

# The run's folder: Ardour's home, configuration, caches, logs and session.
if [ -n "$KEEP" ]; then
  mkdir -p "$KEEP" || bad_usage "cannot make --keep folder $KEEP"
  W=$(cd "$KEEP" && pwd)
  [ -z "$(ls -A "$W")" ] || [ -f "$W/.hostcheck" ] || bad_usage "--keep $KEEP is not empty and not from an earlier check"
  find "$W" -mindepth 1 -delete
  touch "$W/.hostcheck"
else
  W=$(mktemp -d "${TMPDIR:-/tmp}/hostcheck.XXXXXX") || exit 2
  trap 'rm -rf "$W"' EXIT
fi
mkdir -p "$W/home/config/ardour7/export" "$W/home/cache" "$W/home/data" "$W/plugins" "$W/logs" "$W/export"
[ "$EACH_TRACK" = 0 ] || for n in $(seq 1 "$INSTANCES"); do mkdir -p "$W/export/track-$n"; done

# ---- ardour: the host is installed (installed here if missing, never at
# the cost of a removed package)
if msg=$(bash "$HERE/install-ardour.sh" 2>&1); then
  pass ardour "$msg"
else
  fail ardour "$msg"
  skip_rest "Ardour is not installed" $(after ardour)
fi

# Every Ardour process sees only the run's folder, no display and no input.
export HOME=$W/home XDG_CONFIG_HOME=$W/home/config XDG_CACHE_HOME=$W/home/cache XDG_DATA_HOME=$W/home/data
unset DISPLAY WAYLAND_DISPLAY VST_PATH VST3_PATH LXVST_PATH
if [ "$FORMAT" = vst ]; then
  [ -f "$PLUGIN" ] || { fail scan "no plug-in file $PLUGIN"; skip_rest "no plug-in" $(after scan); }
  # A copy dated back: Ardour trusts its scan cache only while the cache is
  # newer than the file, so this build is always the one scanned.
  PLUGIN_ID=$W/plugins/$(basename "$PLUGIN")
  cp "$PLUGIN" "$PLUGIN_ID" && touch -d '2 min ago' "$PLUGIN_ID"
  export LXVST_PATH=$W/plugins
  SEARCH_OPTION="<Option name=\"plugin-path-lxvst\" value=\"$W/plugins\"/>"
else
  PLUGIN_ID=$PLUGIN
  [ -z "$LV2_PATH" ] || export LV2_PATH
  SEARCH_OPTION=""
fi
# Dummy backend visible, denormals passed through as the plug-in wrote them
# (Ardour flushes them otherwise, which would hide them), one processing thread.
cat >"$XDG_CONFIG_HOME/ardour7/config" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<Ardour><Config>
  <Option name="hide-dummy-backend" value="0"/>
  $SEARCH_OPTION
  <Option name="plugin-path-vst" value=""/>
  <Option name="denormal-model" value="DenormalNone"/>
  <Option name="processor-usage" value="1"/>
</Config></Ardour>
XML
FORMAT_UUID=7a0c3e52-1d9b-4f7e-a6c1-2b8d5e9f0a14
PRESET_UUID=c41f8e27-95a3-4b0d-8e6f-3a7b2c1d9e05
cat >"$XDG_CONFIG_HOME/ardour7/export/hostcheck.format" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<ExportFormatSpecification name="hostcheck float" id="$FORMAT_UUID" with-cue="false" with-toc="false" with-mp4chaps="false" command="" analyse="false" soundcloud-upload="false">
  <Encoding id="F_WAV" type="T_Sndfile" extension="wav" name="WAV" has-sample-format="true" channel-limit="256"/>
  <SampleRate rate="SR_Session"/>
  <SRCQuality quality="SRC_SincBest"/>
  <EncodingOptions>
    <Option name="sample-format" value="SF_Float"/>
    <Option name="dithering" value="D_None"/>
    <Option name="tag-metadata" value="false"/>
    <Option name="tag-support" value="false"/>
    <Option name="broadcast-info" value="false"/>
  </EncodingOptions>
  <Processing>
    <Normalize enabled="false" loudness="no" dbfs="0" lufs="-23" dbtp="-1"/>
    <Silence>
      <Start><Trim enabled="false"/><Add enabled="false"><Duration format="Timecode" hours="0" minutes="0" seconds="0" frames="0"/></Add></Start>
      <End><Trim enabled="false"/><Add enabled="false"><Duration format="Timecode" hours="0" minutes="0" seconds="0" frames="0"/></Add></End>
    </Silence>
  </Processing>
</ExportFormatSpecification>
XML
cat >"$XDG_CONFIG_HOME/ardour7/export/hostcheck.preset" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="$PRESET_UUID" name="hostcheck float">
  <ExportFormat id="$FORMAT_UUID"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="label" enabled="1" value="render"/>
    <Field name="session" enabled="0"/><Field name="snapshot" enabled="0"/>
    <Field name="timespan" enabled="0"/><Field name="revision" enabled="0"/>
    <Field name="time" enabled="0" value="T_None"/><Field name="date" enabled="0" value="D_None"/>
  </ExportFilename>
</ExportPreset>
XML

NOTE_COUNT=$(awk -F, '{print NF}' <<<"$NOTES")
END_SAMPLE=$(awk -v l="$LEAD" -v n="$NOTE_COUNT" -v s="$NOTE_SECONDS" -v t="$TAIL" -v r="$RATE" \
  'BEGIN { printf "%d", (l + n * s + t) * r + 0.5 }')
lua_text() { printf '[==[%s]==]' "$1"; }
write_run_settings() {
  cat >"$W/run.lua" <<LUA
return {
  lua_dir = $(lua_text "$HERE/lua"),
  format = "$FORMAT",
  plugin = $(lua_text "$PLUGIN_ID"),
  session_dir = $(lua_text "$W/session"),
  session_name = "hostcheck",
  track_prefix = "Instrument",
  instances = $INSTANCES,
  each_track = $([ "$EACH_TRACK" = 1 ] && echo true || echo false),
  rate = $RATE,
  buffer_size = $BUFFER,
  program = $PROGRAM,
  program_after = ${PROGRAM_AFTER:-0},
  param_value = $PARAM_VALUE,
  export_preset = "$PRESET_UUID",
  export_dir = $(lua_text "$W/export"),
  export_name = "render",
  end_sample = $END_SAMPLE,
  expected_file = $(lua_text "$W/expected.lua"),
}
LUA
}
write_run_settings

# Runs one Ardour process, bounded in time, its output in logs/NAME.log;
# returns its exit status (also kept in logs/NAME.rc).
CRASH='Segmentation fault|SIGSEGV|SIGABRT|Aborted|core dumped|terminate called|double free|free\(\): invalid|corrupted|stack smashing'
PRELOAD_ENV=()
[ -z "${HC_PRELOAD:-}" ] || PRELOAD_ENV=(LD_PRELOAD="$HC_PRELOAD")
PROCESSES=()
run_ardour() { # name seconds command...
  local name=$1 limit=$2 rc; shift 2
  ( cd "$W" && timeout -k 5 "$limit" "$@" </dev/null >"$W/logs/$name.log" 2>&1 ) 2>>"$W/logs/$name.log"
  rc=$?
  echo "$rc" >"$W/logs/$name.rc"
  PROCESSES+=("$name")
  return "$rc"
}

# Ardour 7 itself now and then corrupts its heap under load (seen as a crash
# in malloc or free below LV2Plugin::load_preset, the Lua bindings or
# ExportGraphBuilder::reset, with no frame of the plug-in in any thread).
# So each session process runs under gdb when there is one: a crash leaves
# the backtrace of every thread in its log, and a crash whose backtrace holds
# no frame of the plug-in (its library or the project's sources) is run once
# more from the session as it was before, saying so; the crashed log is kept
# as logs/NAME.crash.log. A crash with a frame of ours is never retried.
REPO=$(cd "$HERE/../../.." && pwd)
OURS="tanglewire[^/ ]*\.so|$(basename "$PLUGIN_ID" | sed 's/[][\.*^$|+?(){}]/\\&/g')|$REPO/(plugin|engine|platform|editor|formats|scalepeer)/"
GDB=$(command -v gdb || true)
RETRIED=()
gdb_rc() { # log: the exit status the process under gdb ended with
  local sig code
  sig=$(grep -a -o -m1 -E '^(Thread [^ ]+ [^ ]+ [^ ]+ )?.*received signal SIG[A-Z]+' "$1" | grep -o 'SIG[A-Z]*$')
  if [ -n "$sig" ]; then echo $((128 + $(kill -l "${sig#SIG}"))); return; fi
  code=$(sed -n 's/^\[Inferior 1 (process [0-9]*) exited with code \([0-9]*\)\]$/\1/p' "$1" | tail -n 1)
  if [ -n "$code" ]; then echo $((10#$code)); return; fi
  grep -a -q '^\[Inferior 1 (process [0-9]*) exited normally\]$' "$1" && { echo 0; return; }
  echo ""
}
crashed_in_ardour() { # log: died of a signal, backtrace without a frame of ours
  grep -a -q -E 'received signal SIG(SEGV|ABRT|BUS|FPE|ILL)' "$1" &&
    grep -a -q '^Thread 1 ' "$1" && ! grep -a -E '^#[0-9]+ ' "$1" | grep -a -q -E "$OURS"
}
lua_once() { # name seconds
  local rc got
  if [ -z "$GDB" ]; then
    run_ardour "$1" "$2" env "${PRELOAD_ENV[@]}" ardour7-lua "$HERE/lua/$1.lua" "$W/run.lua"
    return
  fi
  run_ardour "$1" "$2" "$GDB" -q -batch -nx -ex "set debuginfod enabled off" \
    -ex "set print thread-events off" -ex "set print inferior-events off" \
    -ex "handle SIGPIPE SIGUSR1 SIGUSR2 SIG32 SIG33 SIG34 SIG35 nostop noprint pass" \
    ${HC_PRELOAD:+-ex "set environment LD_PRELOAD=$HC_PRELOAD"} \
    -ex run -ex "thread apply all bt 40" --args /bin/sh "$(command -v ardour7-lua)" \
    "$HERE/lua/$1.lua" "$W/run.lua"
  rc=$?
  got=$(gdb_rc "$W/logs/$1.log")
  [ "$rc" != 0 ] || [ -z "$got" ] || rc=$got
  [ "$rc" != 0 ] || [ -n "$got" ] || rc=1
  echo "$rc" >"$W/logs/$1.rc"
  return "$rc"
}
lua_session() { # name seconds
  rm -rf "$W/session.before"
  [ ! -d "$W/session" ] || cp -a "$W/session" "$W/session.before"
  lua_once "$1" "$2" && return 0
  crashed_in_ardour "$W/logs/$1.log" || return 1
  local where k
  k=$(grep -a -m1 -o '^Thread [0-9]* .*received signal' "$W/logs/$1.log" | awk '{print $2}')
  where=$(sed -n "/^Thread ${k:-1} (/,/^\$/p" "$W/logs/$1.log" | grep -a -E '^#[0-9]+ ' | grep -a -v -E ' (in )?(__|_int_|unlink_chunk|arena_for_chunk|malloc_printerr|munmap_chunk|raise|abort)' | head -n 1 | sed -E 's/^#[0-9]+ +(0x[0-9a-f]+ in )?//' | cut -c1-100)
  echo "RETRY: $1: the Ardour process died of $(grep -a -o -m1 'SIG[A-Z]*' <<<"$(grep -a -m1 'received signal' "$W/logs/$1.log")") (exit $(cat "$W/logs/$1.rc")) inside Ardour, no frame of the plug-in in any thread's backtrace (first of Ardour's frames: ${where:-?}); running it once more (log of the crash: logs/$1.crash.log)"
  mv "$W/logs/$1.log" "$W/logs/$1.crash.log"
  rm -rf "$W/session"
  [ ! -d "$W/session.before" ] || cp -a "$W/session.before" "$W/session"
  RETRIED+=("$1")
  unset 'PROCESSES[-1]'
  lua_once "$1" "$2" && return 0
  if crashed_in_ardour "$W/logs/$1.log"; then
    echo "HOST CRASH: $1: the Ardour process died inside Ardour again, no frame of the plug-in in any thread's backtrace (logs/$1.log)"
    HOST_CRASHES=$((HOST_CRASHES + 1))
  fi
  return 1
}
said() { grep -a "^HC $2=" "$W/logs/$1.log" 2>/dev/null | sed "s/^HC $2=//"; }
said_last() { said "$1" "$2" | tail -n 1; }
said_all_are() { # process key value: every report of key is value (and there is one)
  local got; got=$(said "$1" "$2" | sort -u)
  [ "$got" = "$3" ]
}
why_stopped() { # process
  local rc; rc=$(cat "$W/logs/$1.rc" 2>/dev/null || echo "?")
  local err; err=$(said_last "$1" error)
  [ -n "$err" ] || [ "$rc" = 0 ] || err=$(grep -a -m1 -E '^Error|^\[ERROR\]' "$W/logs/$1.log" | cut -c1-160)
  echo "$1 process exit $rc${err:+: $err}"
}

# ---- scan: Ardour's scanner loads the plug-in and records it (VST only; LV2
# plug-ins are found through their bundle's description at start-up)
if [ "$FORMAT" = vst ]; then
  run_ardour scanner 60 env LD_LIBRARY_PATH="$ARDOUR_LIB" "${PRELOAD_ENV[@]}" "$ARDOUR_LIB/ardour-vst-scanner" -f "$PLUGIN_ID"
  rc=$?
  cache=$(sed -n 's/.*Saved VST2 plugin cache to //p' "$W/logs/scanner.log" | tail -n 1)
  entry=$(grep -o '<VST2Info [^>]*>' "$cache" 2>/dev/null | head -n 1)
  attr() { sed -n "s/.* $1=\"\([^\"]*\)\".*/\1/p" <<<"$entry"; }
  if [ $rc -ne 0 ] || [ -z "$entry" ]; then
    fail scan "the scanner did not accept it (exit $rc): $(tail -n 1 "$W/logs/scanner.log")"
    skip_rest "the scan failed" $(after scan)
  fi
  why=""
  [ "$(attr is_instrument)" = 1 ] || why="$why, not an instrument"
  [ "$(attr n_midi_inputs)" -ge 1 ] 2>/dev/null || why="$why, no MIDI input"
  [ -z "$NAME" ] || [ "$(attr name)" = "$NAME" ] || why="$why, named '$(attr name)', expected '$NAME'"
  if [ -n "$why" ]; then
    fail scan "${why#, }"
  else
    pass scan "'$(attr name)' by $(attr creator), $(attr category), $(attr n_inputs) in / $(attr n_outputs) out, MIDI in"
  fi
else
  pass scan "LV2 plug-ins are found from their bundle at start-up"
fi

# ---- load: a new session lists the plug-in and takes it on MIDI tracks
lua_session create 90
listed=$(said_last create listed)
programs=$(said_last create programs)
params=$(said_last create params)
if [ "$(said_last create added)" != "$INSTANCES" ]; then
  if [ "$listed" = 0 ]; then why="Ardour does not list the plug-in"; else why=$(why_stopped create); fi
  fail load "$why"
  skip_rest "no session with the plug-in" $(after load)
fi
why=""
[ -z "$EXPECT_PARAMS" ] || said_all_are create params "$EXPECT_PARAMS" || why="$why, $params parameters, expected $EXPECT_PARAMS"
[ -z "$EXPECT_PROGRAMS" ] || [ "$programs" = "$EXPECT_PROGRAMS" ] || why="$why, $programs programs, expected $EXPECT_PROGRAMS"
[ "$PROGRAM" -lt "${programs:-0}" ] || [ "$programs" = 0 ] || why="$why, --program $PROGRAM but $programs programs"
said_all_are create wired 1 || why="$why, a track is not wired to the master bus"
[ "$(said_last create saved)" = 1 ] || why="$why, not saved"
if [ -n "$why" ]; then
  fail load "${why#, }"
  skip_rest "the session is not right" $(after load)
fi
pass load "'$(said_last create name)' on $INSTANCES MIDI track(s): $params parameters, $programs programs, $(said_last create rate) Hz"
if [ -z "$PROGRAM_AFTER" ] && [ "${programs:-0}" -gt 0 ]; then
  PROGRAM_AFTER=$(( (PROGRAM + 1) % programs ))
  write_run_settings
fi

# ---- play: a MIDI region of the notes, exported; sound where the notes are
if ! region=$(python3 "$HERE/session_midi.py" "$W/session" hostcheck "$NOTES" "$LEAD" \
      "$NOTE_SECONDS" "$TAIL" "$RATE" 2>&1); then
  fail play "could not add the notes: $region"
  skip_rest "no notes" $(after play)
fi
lua_session play $((120 + EACH_TRACK * 20 * INSTANCES))
why=""
said_all_are play notes "$NOTE_COUNT" || why="$why, the tracks hold $(said play notes | paste -sd/) notes, expected $NOTE_COUNT"
said_all_are play wired 1 || why="$why, a track is not wired to the master bus"
[ "${programs:-0}" = 0 ] || said_all_are play program ok || why="$why, program $PROGRAM: $(said_last play program)"
[ "$(said_last play export)" = ok ] || why="$why, export: $(said_last play export)"
[ "$EACH_TRACK" = 0 ] || said_all_are play track_export ok || why="$why, a track's own export: $(said play track_export | grep -v '^ok$' | head -n 1)"
[ -z "$why" ] || [ -n "$(said_last play export)" ] || why="$why, $(why_stopped play)"
if [ -z "$why" ]; then
  analysis=$(python3 "$HERE/wav_check.py" "$W/export/render.wav" "$RATE" 2 "$MIN_PEAK" "$LEAD" "$NOTE_SECONDS" "$NOTE_COUNT" "$MAX_PEAK")
  mix_ok=$?
  tracks_ok=0 tracks_said=""
  if [ "$mix_ok" -eq 0 ] && [ "$EACH_TRACK" = 1 ]; then
    # Each track exported alone (the others muted) must sound where the
    # notes are and be silent before them.
    for n in $(seq 1 "$INSTANCES"); do
      alone=$(python3 "$HERE/wav_check.py" "$W/export/track-$n/render.wav" "$RATE" 2 "$MIN_PEAK" "$LEAD" "$NOTE_SECONDS" "$NOTE_COUNT" "$MAX_PEAK")
      if [ $? -ne 0 ]; then
        tracks_ok=1 tracks_said="track $n (program $(said play track_program | sed -n "${n}p")) alone: ${alone#bad }"
        break
      fi
    done
    [ "$tracks_ok" = 1 ] || tracks_said="; each of the $INSTANCES tracks sounds alone, programs $(said play track_program | paste -sd,)"
  fi
  if [ "$mix_ok" -eq 0 ] && [ "$tracks_ok" = 0 ]; then
    pass play "$([ "${programs:-0}" = 0 ] && echo "no programs" || echo "program $PROGRAM"), notes $NOTES after ${LEAD}s of silence, exported at $RATE Hz: ${analysis#ok }$tracks_said"
  elif [ "$mix_ok" -ne 0 ]; then
    fail play "${analysis#bad }"
  else
    fail play "$tracks_said"
  fi
else
  fail play "${why#, }"
fi

# ---- save: another program and a changed parameter, saved
if [ "$(said_last play saved)" = 1 ] && said play changed_param | grep -qv -- '-1' &&
   { [ "${programs:-0}" = 0 ] || said_all_are play program_after ok; }; then
  pass save "$([ "${programs:-0}" = 0 ] && echo "no program" || echo "program $PROGRAM_AFTER") and parameter $(said_last play changed_param) ('$(said_last play changed_param_name)') = $PARAM_VALUE saved"
else
  if [ "$(said_last play saved)" != 1 ]; then why="not saved ($(why_stopped play))"
  elif said play changed_param | grep -q -- '-1'; then why="no parameter keeps a value of $PARAM_VALUE set through Ardour"
  else why="program $PROGRAM_AFTER: $(said_last play program_after)"; fi
  fail save "$why"
  skip_rest "nothing saved" $(after save)
fi

# ---- restore: a new process finds the program and every parameter again
lua_session reopen 90
if said_all_are reopen restored ok && said_all_are reopen restored_after_off_on ok; then
  pass restore "a new Ardour process found $([ "${programs:-0}" = 0 ] && echo "the state" || echo "program $PROGRAM_AFTER") and all $params parameters again, also after switching it off and on"
else
  got=$( (said reopen restored; said reopen restored_after_off_on) | grep -v '^ok$' | head -n 1)
  fail restore "${got:-$(why_stopped reopen)}"
fi

# ---- unload: every instance removed, every Ardour process ended with 0
why=""
said_all_are reopen removed 0 || why="$why, removing the instance answered '$(said_last reopen removed)'"
for p in "${PROCESSES[@]}"; do
  rc=$(cat "$W/logs/$p.rc")
  [ "$rc" = 0 ] || why="$why, $(why_stopped "$p")"
  crash=$(grep -a -m1 -E "$CRASH" "$W/logs/$p.log")
  [ -z "$crash" ] || why="$why, $p: $crash"
  [ "$p" = scanner ] || [ "$(said_last "$p" closed)" = 1 ] || why="$why, $p did not close its session"
done
if [ -z "$why" ]; then
  pass unload "$INSTANCES instance(s) removed, session closed; ${#PROCESSES[@]} Ardour processes (${PROCESSES[*]}) exited 0${RETRIED[*]:+; run again after a crash inside Ardour: ${RETRIED[*]}}"
else
  fail unload "${why#, }"
fi
[ -z "$KEEP" ] || echo "  kept in $W (session/, export/render.wav, logs/)"
finish
