// SPDX-License-Identifier: GPL-3.0-or-later
// The file chooser on Windows: the common Open dialog, modal to the owner
// window. Its own message loop keeps the host's windows drawn meanwhile;
// start returns when the user has chosen, and poll hands the answer over.
#include <windows.h>

#include <commdlg.h>

#include <string>

#include "FileChooser.h"

FileChooser::~FileChooser() { cancel(); }

bool FileChooser::start(const char* title, const char* filterName, const char* pattern,
                        uintptr_t owner) {
  if (state == kRunning) return false;
  chosen.clear();
  error.clear();
  // Pairs of description and pattern, each NUL-terminated, then one more NUL.
  std::string filter;
  filter.append(filterName ? filterName : "Files").append(" (").append(pattern ? pattern : "*.*");
  filter.append(")").push_back('\0');
  filter.append(pattern ? pattern : "*.*").push_back('\0');
  filter.append("All files").push_back('\0');
  filter.append("*.*").push_back('\0');
  filter.push_back('\0');
  char file[4096] = {0};
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = reinterpret_cast<HWND>(owner);
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrTitle = title;
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR |
              OFN_EXPLORER;
  state = kRunning;
  if (GetOpenFileNameA(&ofn)) {
    chosen = file;
    state = kChosen;
    return true;
  }
  const DWORD code = CommDlgExtendedError();
  if (code == 0) {
    state = kCancelled;
    return true;
  }
  state = kIdle;
  error = code == FNERR_BUFFERTOOSMALL ? "the chosen path is too long"
                                       : "the file chooser could not be opened (error " +
                                             std::to_string(code) + ")";
  return false;
}

FileChooser::State FileChooser::poll() {
  if (state == kChosen || state == kCancelled) return finish(state);
  return kIdle;
}

FileChooser::State FileChooser::finish(State result) {
  state = kIdle;
  output.clear();
  return result;
}

// The dialog is modal: nothing is left open between calls.
void FileChooser::cancel() {
  if (state != kRunning) state = kIdle;
}
