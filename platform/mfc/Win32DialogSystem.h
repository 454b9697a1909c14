// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 calls of the real-dialog back end (ModalWin32.cpp), in plain
// types: that file sees the dialog layer's declarations, Win32DialogSystem.cpp
// the system's.
#pragma once

#include <cstdint>
#include <string>

namespace twmfc::sys {

// What the dialog procedure hands on.
class DialogEvents {
 public:
  // WM_INITDIALOG; the answer is the procedure's.
  virtual bool onInit(void* dialog) = 0;
  // WM_COMMAND; true when handled.
  virtual bool onCommand(int id, int code) = 0;
  // Posted once after WM_INITDIALOG: the modal loop is running.
  virtual void onRunning() = 0;

 protected:
  ~DialogEvents() = default;
};

// DialogBoxParam with the template of the module that holds moduleAddress;
// -1 when the dialog cannot be made.
std::intptr_t dialogBox(const void* moduleAddress, int templateId, DialogEvents* events);
void endDialog(void* dialog, int result);
std::intptr_t sendMessage(void* window, unsigned msg, std::uintptr_t wParam, std::intptr_t lParam);
void* dialogItem(void* dialog, int id);
void* firstChild(void* window);
void* nextSibling(void* window);
std::string windowText(void* window);
unsigned long windowStyle(void* window);
void setFocus(void* window);
// Whether the calling thread is the one the window belongs to.
bool ownThread(void* window);

}  // namespace twmfc::sys
