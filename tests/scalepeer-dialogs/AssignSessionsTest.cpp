// SPDX-License-Identifier: GPL-3.0-or-later
// Scripted sessions with the parameter assignment dialog in tonalink-host:
// what it lists and selects, binding to a global, a track and an attribute
// parameter and to the chord sibling, and what the target then receives;
// Cancel and De-assign.
#include <gtest/gtest.h>

#include "SessionTable.h"

namespace {

// The first tick ends the machines' loading phase.
const char* kSong =
    "machine Scaler tonalink\nmachine Synth generic\nmachine Chords triadlink\ntick\n";

// Each row reads as a title, a script run after kSong, the lines expected in the output and the
// lines that must not appear. In what dialog-show prints, a leading star marks the selected item
// and a leading > marks the control with the focus.
TEST(AssignSessions, WhatTheDialogShows) {
  // Scaler is missing from its own machine list, so with Scaler2 added the combo box has 3 items,
  // and without it 2. Of Synth's parameters just Root, Alt and Note are offered, each under its
  // index in its own group. That is why the first global entry is number 1: Volume is global 0 but
  // takes no note.
  runSessions(kSong, {
      {"unbound: the info line, every other machine, no parameters",
       "machine Scaler2 tonalink\ndialog Scaler assign\ndialog-show\ndialog-cancel\n",
       {"dialog 101 open: \"Quorix Tonalink - Parameter Assignment\"",
        "1000 combo box \"\", 3 items", "Chords", "Scaler2", "Synth",
        "1001 list box, 0 items", "1010 label \"Scaler, (current assign: No assign)\""},
       {"Scaler", "* Synth"}},
      {"choosing a machine lists its note parameters, global and track",
       "dialog Scaler assign\ndialog-select 1000 Synth\ndialog-show\ndialog-cancel\n",
       {"> 1000 combo box \"Synth\", 2 items", "* Synth", "1001 list box, 3 items",
        "[G] 1: Root", "[G] 2: Alt", "[T] 0: Note"},
       {"[G] 0: Volume", "[T] 1: Length", "[A] 0: Depth"}},
      {"bound to track parameter 0 of Synth: machine and entry selected on opening",
       "bind Scaler Synth \"[T] 0: Note\"\ndialog Scaler assign\ndialog-show\ndialog-cancel\n",
       {"1000 combo box \"Synth\", 2 items", "* Synth", "* [T] 0: Note",
        "1010 label \"Scaler, (current assign: Synth->Note)\""},
       {}},
      {"De-assign unbinds at once and empties both choices; the dialog stays open",
       "bind Scaler Synth \"[T] 0: Note\"\ndialog Scaler assign\ndialog-press De-assign\n"
       "assignment Scaler\ndialog-show\ndialog-cancel\n",
       {"assignment of Scaler: No assign", "1000 combo box \"\", 2 items",
        "1001 list box, 0 items", "dialog closed: Cancel"},
       {"* Synth"}},
  });
}

// Each script closes the dialog with OK or Enter, then moves "Peer Me!" and ticks, so a row proves
// that the new binding carries values and not just that its name changed. Position 0 gives 65
// (C-4) and 16384 gives 81 (C-5), sixteen values higher for one octave.
TEST(AssignSessions, OkBindsAndTheTargetReceivesValues) {
  // The control change lines tell the kinds apart: "[G] 1: Root" arrives as group 1 param 1, and
  // "[T] 0: Note" as group 2 track 0 param 0. An attribute has no list entry, so OK finds nothing
  // selected there and must keep the binding. For Chords, describe shows the mode: "C-4maj" with
  // chord mode on, "0: C-4" with it off.
  runSessions(kSong, {
      {"a global parameter",
       "dialog Scaler assign\ndialog-select 1000 Synth\ndialog-select 1001 \"[G] 1: Root\"\n"
       "dialog-ok\nassignment Scaler\nset Scaler \"Peer Me!\" 0\ntick\n",
       {"dialog closed: OK", "assignment of Scaler: Synth->Root",
        "Scaler control change: Synth group 1 track 0 param 1 value 65", "Synth got Root=65 C-4"},
       {}},
      {"a track parameter, also by Enter",
       "dialog Scaler assign\ndialog-select 1000 Synth\ndialog-select 1001 \"[T] 0: Note\"\n"
       "dialog-key enter\nset Scaler \"Peer Me!\" 16384\ntick\n",
       {"dialog closed: OK", "Scaler control change: Synth group 2 track 0 param 0 value 81",
        "Synth got t0.Note=81 C-5"},
       {}},
      {"an attribute binding (not listed) stays through OK and still receives",
       "bind Scaler Synth \"[A] 0: Depth\"\ndialog Scaler assign\ndialog-show\ndialog-ok\n"
       "assignment Scaler\nset Scaler \"Peer Me!\" 16384\ntick\n",
       {"* Synth", "1010 label \"Scaler, (current assign: Synth->Depth)\"", "dialog closed: OK",
        "assignment of Scaler: Synth->Depth", "Synth got attributes Depth=81, Speed=4 (direct)"},
       {"* [T] 0: Note"}},
      {"the chord sibling: chord mode comes on and sends root and chord type",
       "dialog Scaler assign\ndialog-select 1000 Chords\ndialog-show\n"
       "dialog-select 1001 \"[T] 0: Note\"\ndialog-ok\ndescribe Scaler 4 0\n"
       "set Scaler \"Peer Me!\" 0\ntick\n",
       {"1001 list box, 1 item", "[T] 0: Note", "dialog closed: OK",
        "describe Scaler 4 0 -> \"C-4maj\"", "Chords got t0.Note=65 C-4, t0.Chord=1 (direct)",
        "Scaler control change: Chords group 2 track 0 param 1 value 1"},
       {}},
      {"leaving the chord sibling for Synth turns chord mode off",
       "bind Scaler Chords \"[T] 0: Note\"\ndialog Scaler assign\ndialog-ok\n"
       "describe Scaler 4 0\ndialog Scaler assign\ndialog-select 1000 Synth\n"
       "dialog-select 1001 \"[T] 0: Note\"\ndialog-ok\ndescribe Scaler 4 0\n",
       {"describe Scaler 4 0 -> \"C-4maj\"", "describe Scaler 4 0 -> \"0: C-4\""},
       {}},
  });
}

// The rows start from a binding made by the bind command and then close the dialog in ways that
// must not replace it. De-assign is the exception among the buttons: it acts when pressed, so a
// later Cancel does not bring the old binding back.
TEST(AssignSessions, WhatLeavesTheBindingAlone) {
  // Cancel after choosing Chords must also leave chord mode off, hence the describe line and the
  // check that Chords gets no note. OK needs a machine and a parameter: with Chords chosen but no
  // entry selected, Root stays bound. Deleting Other while it is chosen leaves both choices made
  // but no machine to bind to, and the result is the same.
  runSessions(kSong, {
      {"Cancel after choosing another machine and parameter changes nothing",
       "bind Scaler Synth \"[G] 1: Root\"\ndialog Scaler assign\ndialog-select 1000 Chords\n"
       "dialog-select 1001 \"[T] 0: Note\"\ndialog-cancel\nassignment Scaler\n"
       "describe Scaler 4 0\nset Scaler \"Peer Me!\" 0\ntick\n",
       {"dialog closed: Cancel", "assignment of Scaler: Synth->Root",
        "describe Scaler 4 0 -> \"0: C-4\"", "Synth got Root=65 C-4"},
       {"Chords got t0.Note=65 C-4, t0.Chord=1 (direct)"}},
      {"Escape is Cancel",
       "bind Scaler Synth \"[G] 1: Root\"\ndialog Scaler assign\ndialog-select 1000 Chords\n"
       "dialog-select 1001 @0\ndialog-key escape\nassignment Scaler\n",
       {"dialog closed: Cancel", "assignment of Scaler: Synth->Root"},
       {}},
      {"De-assign, then Cancel: the machine stays unbound and sends nothing",
       "bind Scaler Synth \"[T] 0: Note\"\ndialog Scaler assign\ndialog-press De-assign\n"
       "dialog-cancel\nassignment Scaler\nset Scaler \"Peer Me!\" 0\ntick\n",
       {"dialog closed: Cancel", "assignment of Scaler: No assign"},
       {"Synth got t0.Note=65 C-4"}},
      {"OK with a machine but no parameter chosen keeps the binding",
       "bind Scaler Synth \"[G] 1: Root\"\ndialog Scaler assign\ndialog-select 1000 Chords\n"
       "dialog-ok\nassignment Scaler\n",
       {"dialog closed: OK", "assignment of Scaler: Synth->Root"},
       {}},
      {"OK on a machine deleted while the dialog was open keeps the binding",
       "machine Other generic\nbind Scaler Synth \"[G] 1: Root\"\ndialog Scaler assign\n"
       "dialog-select 1000 Other\ndialog-select 1001 \"[T] 0: Note\"\ndelete Other\n"
       "dialog-ok\nassignment Scaler\n",
       {"dialog closed: OK", "assignment of Scaler: Synth->Root"},
       {}},
  });
}

}  // namespace
