// SPDX-License-Identifier: GPL-3.0-or-later
#include "MusicianMenu.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "Palette.h"

namespace {
// Shows the settings menu and one-line messages as popups, and carries out the item picked.
// popupClosed() only stores the item's index in pendingChoice; the next idle() takes it, acts on
// it and then polls the file chooser. Loading a tuning can therefore span many idles: carryOut()
// starts the chooser, and loadChosen() passes the path to the settings once poll() reports one.
constexpr char kEqualName[] = "12-tone equal";
}

bool MusicianMenu::isDefaultTuning() const {
  const char* name = settings.tuningName();
  // A null name counts as the default, so open() adds the name item only when there is a name to
  // show.
  return !name || std::strcmp(name, kEqualName) == 0;
}

CPopupMenu* MusicianMenu::makePopup(long tag) {
  return new CPopupMenu(this, tag,
                        CPopupColours{kDeepBlue, kGold, kSkyBlue, kGrey192, kGold});
}

// Out of memory, a menu or message is not shown: nothing is thrown into
// the window system's event handling.
void MusicianMenu::open(CFrame* frame, const CPoint& where) {
  if (!frame) return;
  // Kept for showMessage(), which puts its line where the menu was last opened.
  lastWhere = where;
  try {
    // Held here until show(), so that running out of memory while adding items frees the menu.
    std::unique_ptr<CPopupMenu> menu(makePopup(kMenuTag));
    const bool equal = isDefaultTuning();
    // Items must be added in the order of enum Item, because carryOut() switches on the index that
    // comes back.
    menu->addItem("Sustain pedal", settings.sustainPedal());
    menu->addItem("Tuning: 12-tone equal", equal);
    // Open already: the item is shown but does nothing.
    menu->addItem("Load Scala tuning...", false, !chooser.isRunning());
    if (!equal)
      menu->addItem((std::string("Tuning: ") + settings.tuningName()).c_str(), true, false);
    show(frame, menu.release(), where);
  } catch (const std::bad_alloc&) {
  }
}

void MusicianMenu::showMessage(CFrame* frame, const char* text) {
  if (!frame) return;
  try {
    std::unique_ptr<CPopupMenu> message(makePopup(kMessageTag));
    message->addItem(text && text[0] ? text : "failed", false, false);
    show(frame, message.release(), lastWhere);
  } catch (const std::bad_alloc&) {
  }
}

void MusicianMenu::show(CFrame* frame, CPopupMenu* popup, const CPoint& where) {
  popup->place(frame->getBackBuffer(), where, CRect(0, 0, frame->getWidth(), frame->getHeight()));
  frame->beginModal(popup);  // owns it from here, also when it throws
}

void MusicianMenu::popupClosed(long tag, int index) {
  // A closing message carries the other tag and so cannot replace a choice still waiting.
  if (tag == kMenuTag) pendingChoice = index;
}

void MusicianMenu::idle(CFrame* frame) {
  const int choice = pendingChoice;
  // Cleared before the work, so a choice is tried once even if carrying it out throws.
  pendingChoice = -1;
  try {
    carryOut(frame, choice);
    loadChosen(frame);
  } catch (const std::bad_alloc&) {  // the choice is dropped; a chooser goes on
  }
}

void MusicianMenu::carryOut(CFrame* frame, int choice) {
  switch (choice) {
    case kPedalItem: settings.setSustainPedal(!settings.sustainPedal()); break;
    case kEqualItem: settings.useEqualTuning(); break;
    case kLoadItem: {
      const uintptr_t owner =
          frame && frame->getPlatform() ? frame->getPlatform()->nativeWindow() : 0;
      // A start that fails without giving a reason shows nothing.
      if (!chooser.start("Load Scala tuning", "Scala tuning", "*.scl", owner) &&
          !chooser.message().empty())
        showMessage(frame, chooser.message().c_str());
      break;
    }
    default: break;
  }
}

void MusicianMenu::loadChosen(CFrame* frame) {
  switch (chooser.poll()) {
    case FileChooser::kChosen: {
      char message[256] = {0};
      if (!settings.loadScalaTuning(chooser.path().c_str(), message, int(sizeof message)))
        showMessage(frame, message[0] ? message : "the tuning could not be loaded");
      break;
    }
    case FileChooser::kFailed: showMessage(frame, chooser.message().c_str()); break;
    default: break;
  }
}

// Also drops a choice not yet carried out, so that an idle() after this does not act on it.
void MusicianMenu::close() {
  chooser.cancel();
  pendingChoice = -1;
}
