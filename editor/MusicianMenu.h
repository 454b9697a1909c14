// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's right-click menu: the sustain pedal on or off, the default
// tuning, a Scala tuning from the system's file chooser, and the name of the
// tuning in use. The choice is carried out at the next idle, outside the
// menu's own event; a chooser runs while the editor goes on, and a refusal
// is shown as a one-line message over the editor until the next click.
// Threads: the window thread only.
#pragma once

#include "CFrame.h"
#include "CPopupMenu.h"
#include "FileChooser.h"
#include "MusicianSettings.h"

class MusicianMenu : public CPopupMenuListener {
 public:
  // The items, top to bottom; the tuning's name only when not the default.
  enum Item { kPedalItem, kEqualItem, kLoadItem, kTuningNameItem };
  static constexpr long kMenuTag = 1;
  static constexpr long kMessageTag = 2;

  explicit MusicianMenu(MusicianSettings& settings) : settings(settings) {}

  // Opens the menu at where (frame coordinates).
  void open(CFrame* frame, const CPoint& where);
  // Each idle: the choice made in the menu, the chooser's answer.
  void idle(CFrame* frame);
  // The editor closes: a chooser still open is closed without an answer.
  void close();
  void showMessage(CFrame* frame, const char* text);

  void popupClosed(long tag, int index) override;

  bool isDefaultTuning() const;
  const FileChooser& getChooser() const { return chooser; }

 private:
  CPopupMenu* makePopup(long tag);
  void show(CFrame* frame, CPopupMenu* popup, const CPoint& where);
  void carryOut(CFrame* frame, int choice);
  void loadChosen(CFrame* frame);

  MusicianSettings& settings;
  FileChooser chooser;
  int pendingChoice = -1;
  CPoint lastWhere;
};
