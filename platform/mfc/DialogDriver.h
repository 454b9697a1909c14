// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog driver: whatever answers modal dialogs in place of a person at a
// screen. A host installs one (a script, or a person at a terminal); the
// dialog layer hands it each modal dialog as a DialogSession and runs the
// dialog until it ends. Without a driver a modal dialog is cancelled at once.
//
// The driver and the session meet across module boundaries (a host and the
// machine libraries it loads), so both are plain interfaces. On Linux the
// driver slot lives in a small shared library (libtw_mfcdriver.so); on
// Windows, where a machine library imports only system libraries, a host
// program that offers a driver exports its slot (TW_MFC_DRIVER_SLOT_EXPORT)
// and each module finds it there at run time.
// Thread: the user-interface thread.
#pragma once

#if defined(_WIN32)
#define TW_MFC_DRIVER_API
#else
#define TW_MFC_DRIVER_API __attribute__((visibility("default")))
#endif

namespace twmfc {

enum class ControlType : int {
  PushButton = 0,
  DefaultButton = 1,
  Label = 2,
  Edit = 3,
  ListBox = 4,
  ComboBox = 5,
};

struct ControlView {
  int id;
  ControlType type;
  const char* text;        // caption of a button or label; contents of an edit
  unsigned style;          // window style bits from the template
  int x, y, cx, cy;        // dialog units
  bool enabled;
  bool tabStop;
  bool multiLine;          // edit
  bool readOnly;           // edit
};

class DialogSession {
 public:
  virtual int templateId() const = 0;
  virtual const char* caption() const = 0;
  virtual const char* fontName() const = 0;
  virtual int fontSize() const = 0;
  virtual int width() const = 0;   // dialog units
  virtual int height() const = 0;

  // Controls in tab order, as the template lists them.
  virtual int controlCount() const = 0;
  virtual ControlView control(int index) const = 0;
  virtual int findControl(int id) const = 0;  // index, or -1
  virtual int itemCount(int index) const = 0;  // list or combo box items
  virtual const char* itemText(int index, int item) const = 0;
  virtual int selection(int index) const = 0;  // -1: none

  virtual int focus() const = 0;  // index, or -1
  virtual bool setFocus(int index) = 0;
  virtual void nextFocus(bool backwards) = 0;

  // What a person does. Each sends the notification the real control sends
  // (LBN_SELCHANGE, CBN_SELCHANGE, EN_CHANGE, BN_CLICKED). False when the
  // control cannot take the action.
  virtual bool select(int index, int item) = 0;
  virtual bool typeText(int index, const char* text) = 0;
  virtual bool backspace(int index) = 0;
  virtual bool click(int index) = 0;
  // Enter presses the focused push button, or else the default button;
  // Escape presses Cancel.
  virtual void pressEnter() = 0;
  virtual void pressEscape() = 0;

  virtual bool ended() const = 0;
  virtual int result() const = 0;

 protected:
  ~DialogSession() = default;
};

class DialogDriver {
 public:
  // Works the dialog until it has ended. Returning while it is still open
  // cancels it.
  virtual void runModal(DialogSession& dialog) = 0;

 protected:
  ~DialogDriver() = default;
};

// The process's driver; null removes it. Returns the previous one.
TW_MFC_DRIVER_API DialogDriver* twSetDialogDriver(DialogDriver* driver);
TW_MFC_DRIVER_API DialogDriver* twGetDialogDriver();

}  // namespace twmfc
