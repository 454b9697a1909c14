// SPDX-License-Identifier: GPL-3.0-or-later
// Scripted sessions with the choose-scale dialog and the about box in
// tonalink-host: what the dialog lists and selects, how the search narrows
// the list, and what OK and Cancel send.
#include <gtest/gtest.h>

#include "SessionTable.h"

namespace {

const char* kSong = "machine Scaler tonalink\nmachine Synth generic\n";

// Entries keep their slot numbers, so the list has gaps where a slot is empty or unnamed, as at 3
// and 9. Position in the list and scale number therefore differ after the first gap.
TEST(ChooseScaleSessions, ListSearchAndSelection) {
  // Typing "maj" leaves 0, 11, 12 and 18; Major is among them and stays selected. Typing "minor"
  // leaves 6, 8, 10, 13 and 19, so a selected Phrygian is dropped, and clearing the search selects
  // scale 0 rather than Phrygian. When the current scale is slot 3, which is not listed, nothing
  // is selected and OK must not send 0 in its place.
  runSessions(kSong, {
      {"opening lists the filled, named slots with the current scale selected",
       "dialog Scaler scale\ndialog-show\ndialog-cancel\n",
       {"dialog 3000 open: \"Quorix Tonalink - Choose Scale\"",
        "3001 list box, 18 items", "* 0: Major", "1: Dorian", "2: Phrygian", "4: Lydian",
        "8: Harmonic minor", "10: Melodic MINOR", "19: Hungarian minor",
        "3002 edit \"\"", "3003 edit, multi-line, read-only \"\""},
       {"3: Empty slot", "9: "}},
      {"the search narrows the list as it is typed, any case, keeping the selection",
       "dialog Scaler scale\ndialog-type 3002 m\ndialog-show\ndialog-type 3002 aj\ndialog-show\n"
       "dialog-cancel\n",
       {"3001 list box, 12 items", "5: Mixolydian", "16: Diminished", "> 3002 edit \"m\"", "3001 list box, 4 items", "* 0: Major",
        "11: Harmonic major", "12: Major pentatonic", "18: Double harmonic MAJ",
        "> 3002 edit \"maj\""},
       {}},
      {"a search that hides the selection, then shows it again: scale 0 comes back",
       "dialog Scaler scale\ndialog-select 3001 \"2: Phrygian\"\ndialog-type 3002 minor\n"
       "dialog-show\ndialog-erase 3002\ndialog-show\ndialog-cancel\n",
       {"3001 list box, 5 items", "6: Natural minor", "10: Melodic MINOR", "13: Minor pentatonic",
        "3001 list box, 18 items", "* 0: Major"},
       {"* 2: Phrygian"}},
      {"changing the search keeps a still-listed selection",
       "dialog Scaler scale\ndialog-select 3001 \"13: Minor pentatonic\"\n"
       "dialog-type 3002 penta\ndialog-show\ndialog-cancel\n",
       {"3001 list box, 2 items", "12: Major pentatonic", "* 13: Minor pentatonic"},
       {}},
      {"selecting an entry shows it in full in the description",
       "dialog Scaler scale\ndialog-select 3001 \"17: Phrygian dominant\"\ndialog-show\n"
       "dialog-cancel\n",
       {"* 17: Phrygian dominant", "3003 edit, multi-line, read-only \"17: Phrygian dominant\""},
       {}},
      {"the current scale's own entry is selected, also after an empty slot",
       "set Scaler Scale 5\ntick\ndialog Scaler scale\ndialog-show\ndialog-cancel\n",
       {"3001 list box, 18 items", "* 5: Mixolydian"},
       {"* 6: Natural minor"}},
      {"a current scale that is not listed selects nothing",
       "set Scaler Scale 3\ntick\ndialog Scaler scale\ndialog-show\ndialog-ok\n",
       {"3001 list box, 18 items", "dialog closed: OK"},
       {"* 0: Major", "Scaler control change: Scaler group 1 track 0 param 0 value 0"}},
  });
}

// The choice reaches the machine as a control change from the host on group 1, track 0, param 0,
// and a tick follows before the dialog is opened again. The second opening then shows whether the
// machine took the value.
TEST(ChooseScaleSessions, OkSendsTheScaleThroughTheHostAndCancelSendsNothing) {
  // In the "blues" row the script picks position 0 of the narrowed list, but the value sent is 14:
  // it comes from the number in the entry's text, not from its position. With no entry listed, OK
  // closes the dialog and sends nothing, not even 0.
  runSessions(kSong, {
      {"OK on scale 17 sets the Scale parameter to 17 through the host",
       "dialog Scaler scale\ndialog-select 3001 \"17: Phrygian dominant\"\ndialog-ok\ntick\n"
       "dialog Scaler scale\ndialog-show\ndialog-cancel\n",
       {"Scaler control change: Scaler group 1 track 0 param 0 value 17", "dialog closed: OK",
        "dialog 3000 open: \"Quorix Tonalink - Choose Scale\"", "* 17: Phrygian dominant",
        "dialog closed: Cancel"},
       {}},
      {"Enter presses OK",
       "dialog Scaler scale\ndialog-type 3002 blues\ndialog-select 3001 @0\ndialog-key enter\n",
       {"Scaler control change: Scaler group 1 track 0 param 0 value 14", "dialog closed: OK"},
       {}},
      {"Cancel and Escape change nothing",
       "dialog Scaler scale\ndialog-select 3001 \"4: Lydian\"\ndialog-cancel\n"
       "dialog Scaler scale\ndialog-select 3001 \"4: Lydian\"\ndialog-key escape\n"
       "tick\ndialog Scaler scale\ndialog-show\ndialog-cancel\n",
       {"dialog closed: Cancel", "dialog closed: Cancel", "* 0: Major"},
       {"Scaler control change: Scaler group 1 track 0 param 0 value 4"}},
      {"OK with nothing listed closes without a change",
       "dialog Scaler scale\ndialog-type 3002 xyz\ndialog-show\ndialog-ok\n",
       {"3001 list box, 0 items", "dialog closed: OK"},
       {"Scaler control change: Scaler group 1 track 0 param 0 value 0"}},
  });
}

// The about box is a message box and not a dialog, so no "dialog closed" line may appear. The lone
// "| " is the empty fourth line of its text. Numbers outside the menu are still echoed as commands
// but open nothing.
TEST(AboutSessions, AboutBoxAndOtherCommands) {
  runSessions(kSong, {
      {"about box: five lines, caption, no icon, no dialog",
       "dialog Scaler about\n",
       {"message box \"Quorix Tonalink\":", "| Quorix Tonalink v?.?",
        "| 2026 by the Tanglewire team", "| www.quorix.example", "| ",
        "| Idea: a tracker musician who wanted every value to land on a scale"},
       {"dialog closed: OK"}},
      {"command numbers past the menu do nothing", "dialog Scaler 3\ndialog Scaler -1\n",
       {"dialog command Scaler 3", "dialog command Scaler -1"},
       {"message box \"Quorix Tonalink\":"}},
  });
}

TEST(DialogScript, MistakesGetALineNumberedError) {
  struct Case {
    const char* script;
    const char* error;
  };
  const Case cases[] = {
      {"dialog-show\n", "song.tls:3: error: no dialog is open"},
      {"dialog Scaler scale\ndialog-select 3001 Nowhere\n",
       "song.tls:4: error: no item \"Nowhere\""},
      {"dialog Scaler scale\ndialog-select 3001 @99\n",
       "song.tls:4: error: no item @99 (18 items)"},
      {"dialog Scaler scale\ndialog-select 3001 1\n",
       "song.tls:4: error: more than one item starts with \"1\""},
      {"dialog Scaler scale\ndialog-type 3003 x\n",
       "song.tls:4: error: control 3003 takes no typing"},
      {"dialog Scaler scale\ndialog-press 4711\n",
       "song.tls:4: error: no control 4711 in dialog 3000"},
      {"dialog Scaler scale\ndialog Scaler assign\n", "song.tls:4: error: a dialog is open already"},
      {"dialog Scaler scale\ndialog-key space\n",
       "song.tls:4: error: unknown key space (enter, escape, tab, backtab)"},
      {"dialog Nobody scale\n", "song.tls:3: error: no machine named Nobody"},
      {"dialog Scaler scale\ndialog-show\n", "error: the script ended with a dialog open"},
  };
  for (const Case& c : cases) {
    HostRun run = runHost(std::string(kSong) + c.script, DIALOG_SCALES);
    EXPECT_EQ(run.status, 1) << c.script << run.output;
    // The whole line must match, so a wrong line number or a changed wording fails the case.
    EXPECT_TRUE(hasLine(run, c.error)) << c.script << run.output;
  }
}

}  // namespace
