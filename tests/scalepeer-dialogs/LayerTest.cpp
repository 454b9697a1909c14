// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog layer on a test dialog: module state, modal runs and results,
// data exchange, message maps, and the list, combo and edit controls.
#include "LayerTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Mfc.h"
#include "TestDriver.h"

// Tests the dialog classes through one small dialog that logs its handler calls, with a scripted
// driver acting as the user. DoModal builds the window, moves member data into the controls and
// hands a session to the driver, whose clicks and keys come back through the message map. The
// fixture keeps the library's module state switched in, because the dialog's template is found
// only there. This helper looks up a control's index by id, which the session's methods expect.
int controlIndex(twmfc::DialogSession& dialog, int id) {
  int i = dialog.findControl(id);
  EXPECT_GE(i, 0) << "no control " << id;
  return i;
}

namespace {

class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp(nullptr) {}
  BOOL InitInstance() override {
    ++starts;
    return TRUE;
  }
  // Counts start-ups: the first switch to the module state runs InitInstance, and later ones must
  // not.
  int starts = 0;
};

TestApp testApp;

// Records what the dialog's handlers saw.
class TestDialog : public CDialog {
 public:
  TestDialog() : CDialog(IDD_TEST) {}

  CString name;
  CListBox plain, notify;
  CComboBox combo;
  CEdit notes;
  // Handler names in the order they ran, which is what most tests compare.
  std::vector<std::string> events;
  // Leaves out the base class call that ends the dialog, so Cancel is logged but the dialog stays
  // up.
  bool keepOpenOnCancel = false;
  bool failOk = false;
  // Returned from OnInitDialog: TRUE lets the framework choose the first focus, FALSE says that
  // the handler has set it.
  BOOL initResult = TRUE;

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, IDC_NAME, name);
    DDX_Control(pDX, IDC_PLAIN, plain);
    DDX_Control(pDX, IDC_NOTIFY, notify);
    DDX_Control(pDX, IDC_COMBO, combo);
    DDX_Control(pDX, IDC_NOTES, notes);
    // Fails only on the way from controls to members, and after the DDX calls, so name already has
    // the new text when the transfer is refused.
    if (failOk && pDX->m_bSaveAndValidate) pDX->Fail();
  }
  BOOL OnInitDialog() override {
    // Must come first: the base class runs the data exchange that attaches the list and combo
    // members, and the AddString calls below need them attached. It is also why "name" is logged
    // before "init".
    CDialog::OnInitDialog();
    events.push_back("init");
    plain.AddString("one");
    plain.AddString("two");
    notify.AddString("beta");
    notify.AddString("Alpha");
    notify.AddString("gamma");
    combo.AddString("Synth");
    combo.AddString("bass");
    combo.AddString("Drums");
    if (!initResult) GetDlgItem(IDC_NOTIFY)->SetFocus();
    return initResult;
  }
  void OnOK() override {
    // Logged before the base class transfers the data, so an OK that is refused is recorded too.
    events.push_back("ok");
    CDialog::OnOK();
  }
  void OnCancel() override {
    events.push_back("cancel");
    if (!keepOpenOnCancel) CDialog::OnCancel();
  }
  void onNameChanged() { events.push_back("name"); }
  void onNotesChanged() { events.push_back("notes"); }
  void onPlain() { events.push_back("plain"); }
  void onNotify() { events.push_back("notify"); }
  void onCombo() { events.push_back("combo"); }
  void onExtra() { events.push_back("extra"); }

  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestDialog, CDialog)
ON_EN_CHANGE(IDC_NAME, onNameChanged)
ON_EN_CHANGE(IDC_NOTES, onNotesChanged)
ON_LBN_SELCHANGE(IDC_PLAIN, onPlain)
ON_LBN_SELCHANGE(IDC_NOTIFY, onNotify)
ON_CBN_SELCHANGE(IDC_COMBO, onCombo)
ON_BN_CLICKED(IDC_EXTRA, onExtra)
END_MESSAGE_MAP()

TEST(MfcModuleState, TemplatesComeFromTheModuleOnlyAfterTheSwitch) {
  EXPECT_EQ(AfxGetModuleState(), AfxGetAppModuleState());
  EXPECT_EQ(AfxGetInstanceHandle(), nullptr);  // the host program
  EXPECT_EQ(AfxFindDialogTemplate(IDD_TEST), nullptr);
  TestDialog outside;
  // Without the module's resources the template is not found, so DoModal returns -1 and no handler
  // runs.
  EXPECT_EQ(outside.DoModal(), -1);
  EXPECT_TRUE(outside.events.empty());
  {
    // The macro declares a local object that restores the former state when the block ends, which
    // the checks after the block rely on.
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    EXPECT_EQ(AfxGetModuleState(), AfxGetStaticModuleState());
    EXPECT_EQ(AfxGetApp(), &testApp);
    EXPECT_EQ(testApp.starts, 1);
    ASSERT_NE(AfxFindDialogTemplate(IDD_TEST), nullptr);
    EXPECT_EQ(AfxFindDialogTemplate(IDD_MISSING), nullptr);
    char path[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameA(AfxGetInstanceHandle(), path, MAX_PATH), 0u);
    EXPECT_NE(std::strstr(path, "scalepeer_dialogs_layer_test"), nullptr) << path;
    {
      AFX_MANAGE_STATE(AfxGetStaticModuleState());  // nested: no second start-up
    }
    EXPECT_EQ(AfxGetModuleState(), AfxGetStaticModuleState());
  }
  EXPECT_EQ(AfxGetModuleState(), AfxGetAppModuleState());
  EXPECT_EQ(testApp.starts, 1);
}

class MfcDialog : public ::testing::Test {
 protected:
  // Switches the module state for the whole life of the fixture, so each test body and its dialogs
  // can find the template.
  AFX_MAINTAIN_STATE2 state{AfxGetStaticModuleState()};
};

TEST_F(MfcDialog, WithoutDriverTheDialogIsCancelledAfterInit) {
  ASSERT_EQ(twmfc::twGetDialogDriver(), nullptr);
  TestDialog d;
  EXPECT_EQ(d.DoModal(), IDCANCEL);
  // The members' transfer into a single-line edit reports a change, as
  // setting its text does.
  EXPECT_EQ(d.events, (std::vector<std::string>{"name", "init", "cancel"}));
  EXPECT_EQ(d.m_hWnd, nullptr);
  EXPECT_EQ(d.plain.m_hWnd, nullptr);  // controls are detached with the window
}

// Buttons and their keys must give the same result and reach the same handler. A driver that
// returns without closing anything counts as Cancel, so DoModal cannot hang.
TEST_F(MfcDialog, ResultsOfTheWaysToClose) {
  struct Case {
    const char* what;
    TestDriver::Step step;
    INT_PTR result;
    const char* lastEvent;
  };
  const Case cases[] = {
      {"OK button", [](twmfc::DialogSession& s) { s.click(controlIndex(s, IDOK)); }, IDOK, "ok"},
      {"Cancel button", [](twmfc::DialogSession& s) { s.click(controlIndex(s, IDCANCEL)); },
       IDCANCEL, "cancel"},
      {"Enter", [](twmfc::DialogSession& s) { s.pressEnter(); }, IDOK, "ok"},
      {"Escape", [](twmfc::DialogSession& s) { s.pressEscape(); }, IDCANCEL, "cancel"},
      {"driver gives up", [](twmfc::DialogSession&) {}, IDCANCEL, "cancel"},
  };
  for (const Case& c : cases) {
    TestDriver driver(c.step);
    TestDialog d;
    EXPECT_EQ(d.DoModal(), c.result) << c.what;
    EXPECT_EQ(driver.runs, 1) << c.what;
    EXPECT_EQ(driver.templates, std::vector<int>{IDD_TEST}) << c.what;
    EXPECT_EQ(d.events.back(), c.lastEvent) << c.what;
  }
}

TEST_F(MfcDialog, EnterPressesTheFocusedButtonElseTheDefaultOne) {
  TestDriver driver([](twmfc::DialogSession& s) {
    // Enter goes to a focused push button before the default one. Extra's handler does not end the
    // dialog, which lets the same session go on to try Enter from an edit.
    ASSERT_TRUE(s.setFocus(controlIndex(s, IDC_EXTRA)));
    s.pressEnter();  // "Extra" is clicked; the dialog stays open
    EXPECT_FALSE(s.ended());
    ASSERT_TRUE(s.setFocus(controlIndex(s, IDC_NAME)));
    s.pressEnter();  // not a button: the default button (OK)
  });
  TestDialog d;
  EXPECT_EQ(d.DoModal(), IDOK);
  EXPECT_EQ(d.events, (std::vector<std::string>{"name", "init", "extra", "ok"}));
}

TEST_F(MfcDialog, OnInitDialogDecidesTheFirstFocus) {
  for (BOOL init : {TRUE, FALSE}) {
    TestDialog d;
    d.initResult = init;
    int focused = 0;
    TestDriver driver([&](twmfc::DialogSession& s) {
      focused = s.control(s.focus()).id;
      s.pressEscape();
    });
    d.DoModal();
    // With TRUE the focus goes to the first tab stop, which is OK; with FALSE it stays where
    // OnInitDialog put it.
    EXPECT_EQ(focused, init ? IDOK : IDC_NOTIFY);
  }
}

TEST_F(MfcDialog, OkTakesTheControlsDataAndAFailedTransferKeepsTheDialogOpen) {
  TestDialog d;
  d.name = "first";
  TestDriver driver([&](twmfc::DialogSession& s) {
    int name = controlIndex(s, IDC_NAME);
    EXPECT_STREQ(s.control(name).text, "first");  // members went to the controls
    // "first" loses its last letter and gains "ly", giving the "firsly" checked at the end.
    s.backspace(name);
    s.typeText(name, "ly");
    // The first Enter meets the refused transfer and the dialog stays open; once the flag is
    // cleared, the second one closes it.
    d.failOk = true;
    s.pressEnter();
    EXPECT_FALSE(s.ended());
    d.failOk = false;
    s.pressEnter();
  });
  EXPECT_EQ(d.DoModal(), IDOK);
  EXPECT_EQ(d.name, "firsly");
}

TEST_F(MfcDialog, CancelThatKeepsTheDialogOpenStillEndsWhenTheDriverStops) {
  TestDialog d;
  d.keepOpenOnCancel = true;
  TestDriver driver([](twmfc::DialogSession& s) {
    s.pressEscape();
    EXPECT_FALSE(s.ended());
  });
  // Once the driver has returned there is nobody left to close the dialog, so it ends with
  // IDCANCEL although the handler declined.
  EXPECT_EQ(d.DoModal(), IDCANCEL);
}

TEST_F(MfcDialog, NotificationsComeFromUserActionsOnly) {
  TestDialog d;
  TestDriver driver([&](twmfc::DialogSession& s) {
    // Forgets the "name" and "init" entries from opening, so the lists below hold just what this
    // step causes.
    d.events.clear();
    int plain = controlIndex(s, IDC_PLAIN), notify = controlIndex(s, IDC_NOTIFY);
    int combo = controlIndex(s, IDC_COMBO), name = controlIndex(s, IDC_NAME);
    int notes = controlIndex(s, IDC_NOTES), count = controlIndex(s, IDC_COUNT);

    d.plain.SetCurSel(1);  // programmatic changes are silent ...
    d.notify.SetCurSel(0);
    d.combo.SetCurSel(2);
    d.notes.SetWindowText("set by code");  // ... and so is a multi-line edit
    EXPECT_TRUE(d.events.empty());
    d.GetDlgItem(IDC_NAME)->SetWindowText("x");  // a single-line edit reports it
    EXPECT_EQ(d.events, std::vector<std::string>{"name"});
    d.events.clear();

    EXPECT_TRUE(s.select(plain, 0));    // no LBS_NOTIFY: no message
    EXPECT_TRUE(s.select(notify, 2));
    EXPECT_FALSE(s.select(notify, 2));  // same entry: no change
    EXPECT_FALSE(s.select(notify, 3));  // no such entry
    EXPECT_TRUE(s.select(combo, 0));
    EXPECT_TRUE(s.typeText(name, "yz"));
    EXPECT_TRUE(s.backspace(name));
    EXPECT_FALSE(s.typeText(notes, "typed"));  // read-only
    EXPECT_FALSE(s.click(count));              // disabled
    EXPECT_TRUE(s.click(controlIndex(s, IDC_EXTRA)));
    // Typing "yz" is one notification, not one for each letter, and the backspace is the second.
    // The plain list has a handler in the map but stays silent because its style does not ask for
    // notifications, and refused actions log nothing.
    EXPECT_EQ(d.events,
              (std::vector<std::string>{"notify", "combo", "name", "name", "extra"}));
    // "x" set by code, then "yz" typed and one letter erased.
    EXPECT_STREQ(s.control(name).text, "xy");
    EXPECT_STREQ(s.control(notes).text, "set by code");
    s.pressEscape();
  });
  d.DoModal();
}

TEST_F(MfcDialog, SessionShowsTheTemplate) {
  TestDriver driver([](twmfc::DialogSession& s) {
    EXPECT_STREQ(s.caption(), "Layer test");
    EXPECT_STREQ(s.fontName(), "MS Sans Serif");
    EXPECT_EQ(s.fontSize(), 8);
    EXPECT_EQ(s.width(), 200);
    EXPECT_EQ(s.height(), 120);
    ASSERT_EQ(s.controlCount(), 10);
    struct Expect {
      int id;
      twmfc::ControlType type;
      const char* text;
    };
    const Expect expect[] = {
        {IDOK, twmfc::ControlType::DefaultButton, "OK"},
        {IDCANCEL, twmfc::ControlType::PushButton, "Cancel"},
        {IDC_STATIC, twmfc::ControlType::Label, "Name:"},
        {IDC_NAME, twmfc::ControlType::Edit, ""},
        {IDC_NOTES, twmfc::ControlType::Edit, ""},
        {IDC_PLAIN, twmfc::ControlType::ListBox, ""},
        {IDC_NOTIFY, twmfc::ControlType::ListBox, ""},
        {IDC_COMBO, twmfc::ControlType::ComboBox, ""},
        {IDC_COUNT, twmfc::ControlType::PushButton, "Count"},
        {IDC_EXTRA, twmfc::ControlType::PushButton, "Extra"},
    };
    for (int i = 0; i < 10; ++i) {
      twmfc::ControlView v = s.control(i);
      EXPECT_EQ(v.id, expect[i].id) << i;
      EXPECT_EQ(v.type, expect[i].type) << i;
      EXPECT_STREQ(v.text, expect[i].text) << i;
    }
    // Indexes follow the template's order: 4 is the notes edit and 8 the disabled Count button.
    EXPECT_TRUE(s.control(4).multiLine && s.control(4).readOnly);
    EXPECT_FALSE(s.control(8).enabled);
    // Sorted lists keep case-insensitive order.
    int notify = controlIndex(s, IDC_NOTIFY), combo = controlIndex(s, IDC_COMBO);
    EXPECT_STREQ(s.itemText(notify, 0), "Alpha");
    EXPECT_STREQ(s.itemText(notify, 2), "gamma");
    EXPECT_STREQ(s.itemText(combo, 0), "bass");
    EXPECT_STREQ(s.itemText(combo, 1), "Drums");
    EXPECT_EQ(s.itemText(combo, 3), nullptr);
    // Tab order: the template's, over enabled tab stops only.
    EXPECT_EQ(s.focus(), 0);
    std::vector<int> order;
    // Of ten controls, the label and the disabled button are skipped, which leaves eight stops.
    // Starting on OK, the eighth step comes back to OK. The read-only edit is still a stop.
    for (int k = 0; k < 8; ++k) {
      s.nextFocus(false);
      order.push_back(s.control(s.focus()).id);
    }
    EXPECT_EQ(order, (std::vector<int>{IDCANCEL, IDC_NAME, IDC_NOTES, IDC_PLAIN, IDC_NOTIFY,
                                       IDC_COMBO, IDC_EXTRA, IDOK}));
    s.nextFocus(true);
    EXPECT_EQ(s.control(s.focus()).id, IDC_EXTRA);
    EXPECT_FALSE(s.setFocus(2));  // labels take no focus
    s.pressEscape();
  });
  TestDialog d;
  d.DoModal();
}

TEST_F(MfcDialog, ListAndComboMessages) {
  TestDialog d;
  TestDriver driver([&](twmfc::DialogSession& s) {
    HWND dlg = d.m_hWnd;
    // The last argument travels as the message's LPARAM, so it can also carry a plain number, as
    // the item data of 77 does below.
    auto lb = [&](UINT msg, WPARAM w, const char* text) {
      return SendDlgItemMessageA(dlg, IDC_PLAIN, msg, w, reinterpret_cast<LPARAM>(text));
    };
    // Clears the two entries that OnInitDialog added, so the indexes below start from an empty
    // list.
    lb(LB_RESETCONTENT, 0, nullptr);
    EXPECT_EQ(lb(LB_GETCOUNT, 0, nullptr), 0);
    EXPECT_EQ(lb(LB_GETCURSEL, 0, nullptr), LB_ERR);
    EXPECT_EQ(lb(LB_ADDSTRING, 0, "[G] 1: Note"), 0);
    EXPECT_EQ(lb(LB_ADDSTRING, 0, "[T] 0: Note"), 1);
    EXPECT_EQ(lb(LB_INSERTSTRING, 0, "[G] 0: Volume"), 0);
    EXPECT_EQ(lb(LB_INSERTSTRING, static_cast<WPARAM>(-1), "[T] 2: Chord"), 3);
    // The list now holds Volume, the global Note, the track Note and Chord at 0 to 3; index 9 is
    // past the end and adds nothing.
    EXPECT_EQ(lb(LB_INSERTSTRING, 9, "nowhere"), LB_ERR);
    EXPECT_EQ(lb(LB_FINDSTRING, static_cast<WPARAM>(-1), "[t]"), 2);  // prefix, any case
    EXPECT_EQ(lb(LB_FINDSTRING, 2, "[T]"), 3);                        // after the start
    EXPECT_EQ(lb(LB_FINDSTRING, 3, "[T]"), 2);                        // wraps round
    EXPECT_EQ(lb(LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), "[g] 1: note"), 1);
    EXPECT_EQ(lb(LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), "[G] 1: No"), LB_ERR);
    EXPECT_EQ(lb(LB_SELECTSTRING, static_cast<WPARAM>(-1), "[T] 0: "), 2);
    EXPECT_EQ(lb(LB_GETCURSEL, 0, nullptr), 2);
    EXPECT_EQ(lb(LB_SELECTSTRING, static_cast<WPARAM>(-1), "[A]"), LB_ERR);
    EXPECT_EQ(lb(LB_GETCURSEL, 0, nullptr), 2);  // a failed search keeps the selection
    EXPECT_EQ(lb(LB_INSERTSTRING, 0, "[G] first"), 0);
    EXPECT_EQ(lb(LB_GETCURSEL, 0, nullptr), 3);  // the selection moves with its entry
    // Answers the number of entries left, not an index. Entry 3 was the selected one, so the
    // selection goes with it.
    EXPECT_EQ(lb(LB_DELETESTRING, 3, nullptr), 4);
    EXPECT_EQ(lb(LB_GETCURSEL, 0, nullptr), LB_ERR);
    EXPECT_EQ(lb(LB_SETITEMDATA, 1, reinterpret_cast<const char*>(77)), 0);
    EXPECT_EQ(lb(LB_GETITEMDATA, 1, nullptr), 77);
    EXPECT_EQ(lb(LB_GETITEMDATA, 8, nullptr), LB_ERR);
    EXPECT_EQ(lb(LB_GETTEXTLEN, 1, nullptr), 13);
    EXPECT_EQ(lb(LB_GETTEXTLEN, 8, nullptr), LB_ERR);
    CString text;
    d.plain.GetText(1, text);
    EXPECT_EQ(text, "[G] 0: Volume");
    d.plain.GetText(8, text);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(lb(LB_SETCURSEL, 7, nullptr), LB_ERR);
    EXPECT_EQ(lb(LB_SETCURSEL, 1, nullptr), 1);
    // Index -1 clears the selection and still answers LB_ERR, the same value as for a bad index,
    // so only LB_GETCURSEL tells the two apart.
    EXPECT_EQ(lb(LB_SETCURSEL, static_cast<WPARAM>(-1), nullptr), LB_ERR);
    EXPECT_EQ(lb(LB_GETCURSEL, 0, nullptr), LB_ERR);

    // The combo box's text is its selected item; it is cut to the buffer.
    EXPECT_EQ(d.combo.SelectString(-1, "dr"), 1);
    char small[4];
    // Four bytes hold three letters and the terminator, and the result counts the letters alone.
    EXPECT_EQ(d.combo.GetWindowText(small, sizeof small), 3);
    EXPECT_STREQ(small, "Dru");
    EXPECT_EQ(d.combo.FindStringExact(-1, "SYNTH"), 2);
    EXPECT_EQ(d.combo.AddString("Arp"), 0);  // sorted in before the selection ...
    EXPECT_EQ(d.combo.GetCurSel(), 2);       // ... which moves along
    CString chosen;
    d.combo.GetWindowText(chosen);
    EXPECT_EQ(chosen, "Drums");
    EXPECT_EQ(d.combo.SetCurSel(-1), CB_ERR);
    d.combo.GetWindowText(chosen);
    EXPECT_TRUE(chosen.IsEmpty());
    d.combo.ResetContent();
    EXPECT_EQ(d.combo.GetCount(), 0);
    EXPECT_EQ(s.itemCount(controlIndex(s, IDC_COMBO)), 0);

    // Messages to a control that is not there answer 0.
    EXPECT_EQ(SendDlgItemMessageA(dlg, 4242, LB_GETCOUNT, 0, 0), 0);
    s.pressEscape();
  });
  d.DoModal();
}

TEST(MfcString, FormatAndPieces) {
  CString s;
  s.Format("%s, (current assign: %s)", "Scaler", "No assign");
  EXPECT_EQ(s, "Scaler, (current assign: No assign)");
  // Far longer than a small fixed buffer would hold: Format must size its result to the text, here
  // 5000 characters and the "!".
  std::string longText(5000, 'x');
  s.Format("%s!", longText.c_str());
  EXPECT_EQ(s.GetLength(), 5001);
  CString t("Major Blues");
  EXPECT_EQ(t.Find("Blues"), 6);
  // Find minds the case, unlike the list searches above; CompareNoCase does not.
  EXPECT_EQ(t.Find("blues"), -1);
  EXPECT_EQ(t.CompareNoCase("MAJOR blues"), 0);
  EXPECT_EQ(t.Left(5), "Major");
  EXPECT_EQ(t.Mid(6), "Blues");
  // A start past the end gives an empty string rather than an error.
  EXPECT_EQ(t.Mid(60), "");
  CString n(nullptr);
  EXPECT_TRUE(n.IsEmpty());
  n += "a";
  n += 'b';
  EXPECT_EQ(n + "c", "abc");
}

}  // namespace
