#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# interactive-session.sh HOST SCALES: a person's session with
# tonalink-host --interactive, played through tmux: bind Tonalink to a
# track parameter in the assignment dialog, see the binding in the dialog
# and in the values the target receives, choose a scale by searching, quit.
set -euo pipefail
host=$1 scales=$2
command -v tmux >/dev/null || { echo "tmux is missing (./run setup installs it)" >&2; exit 1; }
dir=$(mktemp -d /tmp/tonalink-interactive-XXXXXX)
sock=tonalink-dialogs-$$
tm() { env -u TMUX tmux -L "$sock" -f /dev/null "$@"; }
cleanup() { tm kill-server 2>/dev/null || true; rm -rf "$dir"; }
trap cleanup EXIT
mkdir -p "$dir/gear/generators"
cp "$scales" "$dir/gear/generators/scales.txt"
echo "2 2 1 2 2 2 1 A scale with a rather long name that the description box has to wrap at a word boundary somewhere" >>"$dir/gear/generators/scales.txt"
printf 'machine Scaler tonalink\nmachine Synth generic\ntick\n' >"$dir/song.tls"

tm new-session -d -s main -x 120 -y 50 \
  "cd '$dir' && '$host' --program-dir '$dir' --interactive song.tls; echo \"host exited \$?\"; sleep 60"

screen() { tm capture-pane -p -t main; }
# wait_for TEXT: the screen shows TEXT within a few seconds.
wait_for() {
  for _ in $(seq 100); do
    if screen | grep -qF -- "$1"; then return 0; fi
    sleep 0.1
  done
  echo "the screen never showed: $1" >&2
  screen >&2
  exit 1
}
# absent TEXT: the screen does not show TEXT now.
absent() {
  if screen | grep -qF -- "$1"; then
    echo "the screen shows: $1" >&2
    screen >&2
    exit 1
  fi
}
keys() { tm send-keys -t main "$@"; sleep 0.15; }

wait_for "Machines:"
wait_for "> Scaler"
wait_for "Assigned to: No assign"

# Machine menu, then Assign...
keys Enter
wait_for "> Assign..."
wait_for "Choose scale..."
wait_for "About..."
keys Enter
wait_for "Quorix Tonalink - Parameter Assignment"
wait_for "Scaler, (current assign: No assign)"
# Tab to the machine list, pick Synth; Tab to the parameters, pick the track note.
keys Tab Down
wait_for ">Synth"
wait_for "[G] 1: Root"
keys Tab Down
wait_for "* [G] 1: Root"
keys Down Down
wait_for "* [T] 0: Note"
keys Enter
wait_for "command Scaler 0 (Assign...)"
absent "Parameter Assignment"
wait_for "Assigned to: Synth->Note"

# Opening it again shows the binding.
keys Enter Enter
wait_for "Scaler, (current assign: Synth->Note)"
wait_for "* [T] 0: Note"
keys Escape
wait_for "Up/Down choose a machine"

# A value ramp reaches the bound track parameter.
keys p
wait_for "Synth got t0.Note=65 C-4"
wait_for "Synth got t0.Note=81 C-5"
wait_for "Synth got t0.Note=97 C-6"

# Choose scale...: search, select, OK.
keys Enter Down Enter
wait_for "Quorix Tonalink - Choose Scale"
wait_for "* 0: Major"
keys Tab Tab Tab
keys -l dor
wait_for "Search: >dor_"
wait_for "1: Dorian"
absent "0: Major"
keys BTab Down
wait_for "* 1: Dorian"
keys Enter
wait_for "control change: Scaler group 1 track 0 param 0 value 1"
absent "Choose Scale"
# The host ticks on after the command: opened again, the dialog shows the
# new scale selected.
keys Enter Down Enter
wait_for "Quorix Tonalink - Choose Scale"
wait_for "* 1: Dorian"
# The description box wraps a long entry at a space.
keys Tab Tab End
wait_for "|boundary somewhere"
absent "word bou"
keys Escape
wait_for "Up/Down choose a machine"
# The host keeps the new Scale value and shows it with the machine's text.
keys t
wait_for "Scale 1:Dorian"

# About..., then quit.
keys Enter Down Down Enter
wait_for "Quorix Tonalink v?.?"
keys Enter
wait_for "Up/Down choose a machine"
keys q
wait_for "host exited 0"

# A terminal of 80 x 24 and a song of 27 machines: the machine list shows
# the part around the chosen machine, the choose-scale dialog is drawn
# smaller so that all of it shows, lines are cut to the width, and a key
# typed right after Escape is not lost.
{ cat "$dir/song.tls"; for i in $(seq 25); do echo "machine Gen$i generic"; done; } >"$dir/many.tls"
tm kill-session -t main
tm new-session -d -s main -x 80 -y 24 \
  "cd '$dir' && '$host' --program-dir '$dir' --interactive many.tls; echo \"host exited \$?\"; sleep 60"
wait_for "> Scaler"
wait_for "more below"
wait_for "q quit"
# In the machine list a letter picks the next machine starting with it.
keys Enter Enter
wait_for "Parameter Assignment"
keys Tab g
wait_for ">Gen1 "
keys g
wait_for ">Gen10 "
keys S
wait_for ">Synth "
wait_for "[T] 0: Note"
keys Escape
wait_for "Up/Down choose a machine"
keys Enter Down Enter
wait_for "Quorix Tonalink - Choose Scale"
wait_for "[ Cancel ]"
wait_for "Esc Cancel"
test "$(screen | awk '{ if (length($0) > 80) n++ } END { print n + 0 }')" = 0 &&
  test "$(screen | wc -l)" -le 24 ||
  { echo "the screen is larger than 80 x 24:" >&2; screen >&2; exit 1; }
# A larger terminal: the dialog is drawn again at the usual scale at once.
tm resize-window -t main -x 120 -y 50
wait_for "[  Cancel  ]"
tm resize-window -t main -x 80 -y 24
wait_for "[ Cancel ]"
# Escape and Down at once: the dialog closes and the cursor moves to Synth.
keys Escape Down
wait_for "> Synth"
for _ in $(seq 20); do keys Down; done
wait_for "> Gen20"
wait_for "more above"
wait_for "q quit"
# Ctrl-C cancels a dialog, and on the machine list quits.
keys Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up
wait_for "> Scaler"
keys Enter Enter
wait_for "Parameter Assignment"
keys C-c
wait_for "Up/Down choose a machine"
absent "Parameter Assignment"
keys C-c
wait_for "host exited 0"
echo "interactive session passed"
