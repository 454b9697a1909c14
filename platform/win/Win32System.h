// SPDX-License-Identifier: GPL-3.0-or-later
// The system calls behind Win32.cpp, in plain types: Win32.cpp sees the
// tree's declarations of the Windows services, Win32System.cpp the system's,
// and no file sees both.
#pragma once

#include <string>

namespace twwin::sys {

// The module that holds address (null: the program), its file name.
unsigned moduleFileName(const void* address, char* out, unsigned size);
unsigned fullPathName(const char* name, unsigned size, char* out, char** filePart);
int messageBox(const char* text, const char* caption, unsigned type);
void outputDebugString(const char* text);

// What a hook saw of one message box; the answer closes it.
struct BoxSeen {
  std::string text;
  std::string caption;
  unsigned type = 0;  // button set | icon | system modality, as read back
};
typedef int (*BoxHandler)(const BoxSeen& box);
typedef void (*DebugHandler)(const char* text);
// Hooks the calling thread's message boxes (once per thread).
void watchBoxes(BoxHandler handler);
// Catches the process's debugger output (installed once).
void watchDebugOutput(DebugHandler handler);

}  // namespace twwin::sys
