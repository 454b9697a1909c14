// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows file chooser under wine: the common Open dialog, answered by
// a second thread that finds it by its title: a cancel, and a file typed in
// (spaces and quotes in its name) chosen with OK.
#include <gtest/gtest.h>

#include <windows.h>

#include <dlgs.h>

#include <cstdio>
#include <string>

#include "FileChooser.h"

namespace {

struct Answer {
  std::string path;  // empty: cancel
  bool found = false;
};

DWORD WINAPI answerDialog(void* arg) {
  auto* a = static_cast<Answer*>(arg);
  for (int i = 0; i < 1500; ++i) {
    HWND dialog = FindWindowA("#32770", "Load Scala tuning");
    if (dialog && IsWindowVisible(dialog)) {
      a->found = true;
      if (!a->path.empty()) {
        HWND name = GetDlgItem(dialog, cmb13);
        if (!name) name = GetDlgItem(dialog, edt1);
        if (name) SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(a->path.c_str()));
      }
      PostMessageA(dialog, WM_COMMAND, a->path.empty() ? IDCANCEL : IDOK, 0);
      return 0;
    }
    Sleep(20);
  }
  return 1;
}

FileChooser::State runWithAnswer(FileChooser& chooser, Answer& answer) {
  HANDLE thread = CreateThread(nullptr, 0, answerDialog, &answer, 0, nullptr);
  const bool started = chooser.start("Load Scala tuning", "Scala tuning", "*.scl", 0);
  WaitForSingleObject(thread, 60000);
  CloseHandle(thread);
  EXPECT_TRUE(started) << chooser.message();
  EXPECT_FALSE(chooser.isRunning()) << "the dialog is modal: done when start returns";
  return chooser.poll();
}

TEST(FileChooserWin32, CancelAndAChosenFile) {
  FileChooser chooser;
  Answer cancel;
  EXPECT_EQ(runWithAnswer(chooser, cancel), FileChooser::kCancelled);
  EXPECT_TRUE(cancel.found);
  EXPECT_EQ(chooser.poll(), FileChooser::kIdle) << "answered once";

  char folder[MAX_PATH] = {0};
  GetTempPathA(sizeof folder, folder);
  const std::string path = std::string(folder) + "tw just major 'a' & b.scl";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("! a scale\n", f);
  std::fclose(f);
  Answer choose;
  choose.path = path;
  EXPECT_EQ(runWithAnswer(chooser, choose), FileChooser::kChosen);
  EXPECT_EQ(lstrcmpiA(chooser.path().c_str(), path.c_str()), 0) << chooser.path();
  DeleteFileA(path.c_str());
}

}  // namespace
