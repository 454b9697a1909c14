// SPDX-License-Identifier: GPL-3.0-or-later
// The machine's commands in process, with a fake host and a test driver:
// the command table, chord mode after the assignment dialog however it
// closes, the about box, the choose-scale dialog's request to the host, and
// the search rule of the scale list.
#include <gtest/gtest.h>

#include "AboutBox.h"
#include "AfxModuleState.h"
#include "AssignDialog.h"
#include "ChooseScaleDialog.h"
#include "FakeHost.h"
#include "TestDriver.h"
#include "Windows.h"

// Calls the machine's commands directly, with a recording host in place of the real one and a
// scripted driver that plays the user in each dialog. The fixture builds the scale folder, the
// host, one scale machine and two possible targets; the tests then look at the binding, chord
// mode, the recorded changes and the message boxes. The remaining tests need no fixture and check
// the built-in resources and the scale search functions. This helper turns a control id into the
// index that the session's methods take, and reports a missing control as a failure.
int controlIndex(twmfc::DialogSession& dialog, int id) {
  int i = dialog.findControl(id);
  EXPECT_GE(i, 0) << "no control " << id;
  return i;
}

namespace {

// One scale to a line, so Major, Dorian, the empty one and Lydian are slots 0 to 3.
const char* kScales =
    "2 2 1 2 2 2 1 Major\n2 1 2 2 2 1 2 Dorian\n0 Empty\n2 2 2 1 2 2 1 Lydian\n";

class Commands : public ::testing::Test {
 protected:
  Commands() : dir(kScales) {
    scaler = host.addScaler("Scaler");
    synth = host.addTarget("Synth", kGenericInfo);
    chords = host.addTarget("Chords", kChordInfo);
    // Drops message boxes recorded by earlier tests, since the tests below count them.
    twTakeMessageBoxes();
  }
  // Members are built in the order they are declared, so the folder with the scales exists before
  // the host and its machines and outlives them.
  ProgramDir dir;
  FakeHost host;
  ScalePeerMachine* scaler;
  RecordingTarget* synth;
  RecordingTarget* chords;
};

TEST_F(Commands, WithoutADriverDialogsAreCancelledAndNothingElseHappens) {
  // A driver left registered by another test would answer the dialogs and make this test
  // meaningless.
  ASSERT_EQ(twmfc::twGetDialogDriver(), nullptr);
  scaler->binding->assign("Synth", "[T] 0: Note");
  scaler->Command(0);
  scaler->Command(1);
  EXPECT_TRUE(scaler->binding->isResolved());
  EXPECT_EQ(scaler->binding->boundIndex(), 0);
  EXPECT_TRUE(host.changes.empty());
  EXPECT_TRUE(twTakeMessageBoxes().empty());
  EXPECT_EQ(AfxGetModuleState(), AfxGetAppModuleState());  // switched back
}

TEST_F(Commands, EachCommandOpensItsOwnDialog) {
  TestDriver driver([](twmfc::DialogSession& s) { s.pressEscape(); });
  // Runs one number past each end of the menu. Command 0 opens template 101, 1 opens 3000 and 2
  // shows the about box, so two templates and one box are expected from five calls.
  for (int i = -1; i <= 3; ++i) scaler->Command(i);
  EXPECT_EQ(driver.templates, (std::vector<int>{101, 3000}));
  auto boxes = twTakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kAboutText);
  EXPECT_EQ(boxes[0].caption, "Quorix Tonalink");
  EXPECT_EQ(boxes[0].type, MB_OK);  // OK button, no icon
  EXPECT_FALSE(boxes[0].hasOwner);
}

TEST_F(Commands, AboutTextHasFiveLinesStartingWithTheUnnumberedVersion) {
  std::string text = kAboutText;
  EXPECT_EQ(text.rfind("Quorix Tonalink v?.?\n", 0), 0u);
  // Four line breaks make five lines, as the last line ends without one.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
  EXPECT_NE(text.find("\n\n"), std::string::npos);  // the fourth line is empty
}

// Chord mode must follow the binding that is left when the dialog closes, whichever way it closes.
// De-assign takes effect even though the dialog is then cancelled, so that case ends with chord
// mode off.
TEST_F(Commands, ClosingTheAssignmentDialogSetsChordModeFromTheBinding) {
  struct Case {
    const char* what;
    const char* boundTo;  // before the command
    const char* close;    // "ok", "cancel", or "deassign" then Cancel
    bool chordMode;
  };
  const Case cases[] = {
      {"chord sibling, OK", "Chords", "ok", true},
      {"chord sibling, Cancel", "Chords", "cancel", true},
      {"generic target, OK", "Synth", "ok", false},
      {"chord sibling, De-assign and Cancel", "Chords", "deassign", false},
  };
  for (const Case& c : cases) {
    scaler->binding->assign(c.boundTo, "[T] 0: Note");
    std::string close = c.close;
    TestDriver driver([&](twmfc::DialogSession& s) {
      if (close == "ok") {
        s.pressEnter();
        return;
      }
      if (close == "deassign") s.click(controlIndex(s, IDC_DEASSIGN));
      s.pressEscape();
    });
    // Starts from the opposite value, so the case passes only if the command really sets the mode.
    scaler->chordMode = !c.chordMode;
    scaler->Command(0);
    EXPECT_EQ(scaler->chordMode.load(), c.chordMode) << c.what;
    EXPECT_EQ(scaler->chordChoiceCount() > 0, c.chordMode) << c.what;
  }
}

TEST_F(Commands, ChooseScaleOkAsksTheHostForTheScaleParameter) {
  TestDriver driver([](twmfc::DialogSession& s) {
    int list = controlIndex(s, IDC_SCALE_LIST);
    // A failed ASSERT here leaves just the lambda, not the test. The dialog is then cancelled, and
    // the count of host changes below fails as well.
    ASSERT_EQ(s.itemCount(list), 3);  // slot 2 holds no degrees
    EXPECT_STREQ(s.itemText(list, 2), "3: Lydian");
    // Position 2 is slot 3 because the empty slot 2 is skipped, and the change expected below
    // carries 3, the slot number.
    EXPECT_TRUE(s.select(list, 2));
    s.pressEnter();
  });
  scaler->Command(1);
  ASSERT_EQ(host.changes.size(), 1u);
  EXPECT_EQ(host.changes[0], (ControlChangeRecord{host.find("Scaler"), 1, 0, 0, 3}));
}

TEST(CompiledResources, TheLibraryCarriesBothDialogsAndTheVersionBlock) {
  const twmfc::ResourceTable* table = AfxGetStaticModuleState()->m_resources;
  const twmfc::DialogTemplate* assign = twmfc::findDialog(table, IDD_ASSIGN);
  const twmfc::DialogTemplate* choose = twmfc::findDialog(table, IDD_CHOOSE_SCALE);
  ASSERT_NE(assign, nullptr);
  ASSERT_NE(choose, nullptr);
  EXPECT_STREQ(assign->caption, "Quorix Tonalink - Parameter Assignment");
  EXPECT_EQ(assign->controlCount, 8);
  EXPECT_STREQ(choose->caption, "Quorix Tonalink - Choose Scale");
  EXPECT_EQ(choose->controlCount, 6);
  EXPECT_EQ(assign->language, 0x0809);
  EXPECT_STREQ(twmfc::findVersionString(table, "FileDescription"), "Tonalink DLL");
  EXPECT_STREQ(twmfc::findVersionString(table, "InternalName"), "Tonalink");
  EXPECT_STREQ(twmfc::findVersionString(table, "OriginalFilename"), "Tonalink.DLL");
  EXPECT_STREQ(twmfc::findVersionString(table, "ProductName"), "Tonalink Dynamic Link Library");
  // A version string that the block does not hold is answered with null, not with an empty string.
  EXPECT_EQ(twmfc::findVersionString(table, "CompanyName"), nullptr);
  ASSERT_NE(table->version, nullptr);
  EXPECT_EQ(table->version->fileVersion[0], 1);
  EXPECT_EQ(table->version->fileVersion[3], 1);
  EXPECT_EQ(table->version->productVersion[3], 1);
}

TEST(ScaleSearch, ContainmentRule) {
  struct Case {
    const char* name;
    const char* text;
    bool found;
  };
  // An empty search matches any name that has text but not an empty name. In "aab" the first try
  // fails at the second letter, and the search must start again from there to find "ab". Spaces
  // count, so "lues " is not in "Blues".
  const Case cases[] = {
      {"Major", "maj", true},           {"Harmonic major", "MAJ", true},
      {"Major", "jor", true},           {"Major", "major", true},
      {"Major", "majors", false},       {"Major", "", true},
      {"", "", false},                  {"", "a", false},
      {"Dorian b2", "N B", true},       {"Blues", "lues ", false},
      {"aab", "ab", true},              {"M\xE4jor", "\xC4", false},  // ASCII letters only
  };
  for (const Case& c : cases)
    EXPECT_EQ(scaleNameContains(c.name, c.text), c.found) << c.name << " / " << c.text;
}

// Reads the digits at the start of an entry. Text without digits, empty text and null all give 0,
// the same answer as for "0: Major", so a caller cannot tell them apart by the result.
TEST(ScaleSearch, EntryNumbers) {
  EXPECT_EQ(scaleEntryNumber("17: Phrygian dominant"), 17);
  EXPECT_EQ(scaleEntryNumber("0: Major"), 0);
  EXPECT_EQ(scaleEntryNumber("999: Last"), 999);
  EXPECT_EQ(scaleEntryNumber("Major"), 0);
  EXPECT_EQ(scaleEntryNumber(""), 0);
  EXPECT_EQ(scaleEntryNumber(nullptr), 0);
  // A run of digits past any slot number stops early (no overflow) and
  // names no slot.
  EXPECT_GT(scaleEntryNumber("99999999999999999999: long"), 999);
}

}  // namespace
