// SPDX-License-Identifier: GPL-3.0-or-later
// Loads Tonalink.dll and lets the Microsoft-compiled host side
// (MicrosoftHost.cpp) drive one of its machines; prints the report.
#include <cstdio>
#include <string>

#include "ModuleLoader.h"
#include "Windows.h"

extern "C" int twMicrosoftHostRun(void* getInfo, void* createMachine, char* out, int outSize);

namespace {
int answer(void*, const char*, const char*, UINT) { return IDOK; }
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: buzz_microsoft_host Tonalink.dll\n");
    return 2;
  }
  // A missing scale file shows a box: answered, and named in the report.
  twSetMessageBoxSink(answer, nullptr);
  std::string why;
  void* lib = loadModule(argv[1], why);
  if (lib == nullptr) {
    std::fprintf(stderr, "cannot load %s: %s\n", argv[1], why.c_str());
    return 1;
  }
  void* getInfo = moduleSymbol(lib, "GetInfo");
  void* create = moduleSymbol(lib, "CreateMachine");
  if (getInfo == nullptr || create == nullptr) return 1;
  static char report[4096];
  int rc = twMicrosoftHostRun(getInfo, create, report, sizeof report);
  std::fputs(report, stdout);
  std::printf("message boxes %zu\n", twTakeMessageBoxes().size());
  closeModule(lib);
  return rc;
}
