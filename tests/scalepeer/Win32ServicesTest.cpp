// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows services on Windows (under wine in the tests): module names
// with drive and backslashes, full path names, real message boxes read back
// and answered through the hook, debugger output through the system call.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Windows.h"

namespace {

int answerWith = IDOK;
int answer(void*, const char*, const char*, UINT) { return answerWith; }

std::vector<std::string> debugSeen;
void takeDebug(void*, const char* text) { debugSeen.push_back(text); }

TEST(Win32Services, ModuleFileNamesAreWindowsPaths) {
  char program[MAX_PATH] = {};
  DWORD n = GetModuleFileNameA(nullptr, program, MAX_PATH);
  ASSERT_GT(n, 3u);
  std::string path(program, n);
  EXPECT_EQ(path.substr(1, 2), ":\\") << path;
  EXPECT_EQ(path.find('/'), std::string::npos) << path;
  EXPECT_NE(path.find("\\win32_services_test.exe"), std::string::npos) << path;
  // The module holding an address: this program again.
  char self[MAX_PATH] = {};
  EXPECT_EQ(GetModuleFileNameA(reinterpret_cast<HMODULE>(&answer), self, MAX_PATH), n);
  EXPECT_EQ(std::string(self), path);
  // A short buffer gets a cut, terminated name and its size back.
  char small[8] = {};
  EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), sizeof small);
  EXPECT_EQ(small[sizeof small - 1], 0);
  // The host program's folder is the executable's own.
  EXPECT_FALSE(twSetHostProgramDir("C:\\elsewhere"));
  EXPECT_TRUE(twSetHostProgramDir(""));
}

TEST(Win32Services, FullPathNamesResolveDotsAndGiveTheFilePart) {
  char full[MAX_PATH] = {};
  char* part = nullptr;
  DWORD n = GetFullPathNameA("C:\\a\\b\\..\\gear\\.\\scales.txt", MAX_PATH, full, &part);
  EXPECT_EQ(std::string(full, n), "C:\\a\\gear\\scales.txt");
  ASSERT_NE(part, nullptr);
  EXPECT_STREQ(part, "scales.txt");
  // Too small: the size needed, terminator included.
  char tiny[4] = {};
  EXPECT_EQ(GetFullPathNameA("C:\\a\\b.txt", sizeof tiny, tiny, nullptr), 11u);
  EXPECT_EQ(GetFullPathNameA("", MAX_PATH, full, nullptr), 0u);
}

TEST(Win32Services, RealMessageBoxesAreReadBackAndAnswered) {
  struct Case {
    UINT type;
    int answer;
  };
  const Case cases[] = {
      {MB_OK | MB_ICONERROR, IDOK},
      {MB_YESNO | MB_ICONQUESTION, IDNO},
      {MB_YESNO | MB_ICONQUESTION, IDYES},
      {MB_OKCANCEL | MB_ICONWARNING, IDCANCEL},
      {MB_OK | MB_ICONINFORMATION | MB_SYSTEMMODAL, IDOK},
      {MB_OK, IDOK},
  };
  twSetMessageBoxSink(answer, nullptr);
  twTakeMessageBoxes();
  for (const Case& c : cases) {
    answerWith = c.answer;
    EXPECT_EQ(MessageBoxA(nullptr, "first line\nsecond line", "Caption", c.type), c.answer)
        << c.type;
    std::vector<TwMessageBoxRecord> boxes = twTakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u) << c.type;
    EXPECT_EQ(boxes[0].text, "first line\nsecond line");
    EXPECT_EQ(boxes[0].caption, "Caption");
    EXPECT_EQ(boxes[0].type, c.type);
  }
  answerWith = IDOK;
}

TEST(Win32Services, BoxesOfAnotherThreadOnceItWatches) {
  twSetMessageBoxSink(answer, nullptr);
  twTakeMessageBoxes();
  int result = 0;
  std::thread ui([&] {
    twWatchMessageBoxes();
    result = MessageBoxA(nullptr, "from the dialog thread", "Other", MB_OK);
  });
  ui.join();
  EXPECT_EQ(result, IDOK);
  std::vector<TwMessageBoxRecord> boxes = twTakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "from the dialog thread");
}

TEST(Win32Services, DebuggerOutputReachesTheSink) {
  twSetDebugSink(takeDebug, nullptr);
  twTakeDebugOutput();
  debugSeen.clear();
  OutputDebugStringA("[G] 2: Alt");
  OutputDebugStringA(nullptr);
  EXPECT_EQ(debugSeen, (std::vector<std::string>{"[G] 2: Alt", ""}));
  EXPECT_EQ(twTakeDebugOutput(), debugSeen);
  twSetDebugSink(nullptr, nullptr);
  OutputDebugStringA("recorded only");
  EXPECT_EQ(twTakeDebugOutput(), (std::vector<std::string>{"recorded only"}));
}

}  // namespace
