// SPDX-License-Identifier: GPL-3.0-or-later
// A small X11 host for the window test: it opens a top-level window, loads
// the plug-in with dlopen, opens the editor as a child of that window and
// calls effEditIdle every 10 ms. It prints what the plug-in tells it
// (automation, edit gestures) and takes commands on standard input:
//   value N    prints the stored value of parameter N
//   check DIR  compares a screenshot of the editor window with the editor's
//              offscreen picture; prints MATCH or DIFF with a count
//   quit       closes the editor and the plug-in
#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "../HostLines.h"
#include "X11HostWindow.h"
#include "vst2abi.h"

namespace {

using hostlines::call;
using hostlines::hostCallback;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: x11_editor_host PLUGIN\n");
    return 2;
  }
  void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  using Entry = AEffect* (*)(audioMasterCallback);
  auto entry = reinterpret_cast<Entry>(dlsym(lib, "VSTPluginMain"));
  if (!entry) entry = reinterpret_cast<Entry>(dlsym(lib, "main"));
  AEffect* effect = entry ? entry(hostCallback) : nullptr;
  if (!effect || !(effect->flags & effFlagsHasEditor)) {
    std::fprintf(stderr, "no plug-in editor\n");
    return 1;
  }
  HostWindow window;
  if (!window.open(effect)) return 1;
  const Window parent = window.parent;

  std::string line;
  for (;;) {
    call(effect, effEditIdle);
    pollfd p{0, POLLIN, 0};
    if (poll(&p, 1, 10) <= 0) continue;
    char buffer[512];
    if (!std::fgets(buffer, sizeof buffer, stdin)) break;
    line = buffer;
    if (line.rfind("value ", 0) == 0) {
      const int index = std::atoi(line.c_str() + 6);
      std::printf("VALUE %d %.6f\n", index, double(effect->getParameter(effect, index)));
    } else if (line.rfind("check ", 0) == 0) {
      window.answerCheck(effect, line.substr(6), "editor");
    } else if (line.rfind("reopen", 0) == 0) {
      // A window id that does not exist is refused without harm; the real
      // one works again afterwards.
      call(effect, effEditClose);
      const intptr_t bogus = call(effect, effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(0x7fffff0)));
      call(effect, effEditClose);
      const intptr_t real = call(effect, effEditOpen, 0, 0, reinterpret_cast<void*>(parent));
      unsigned count = 0;
      window.firstChild(&count);
      std::printf("REOPEN bogus %ld real %ld children %u\n", long(bogus), long(real), count);
    } else if (line.rfind("quit", 0) == 0) {
      break;
    }
    std::fflush(stdout);
  }
  window.close(effect);
  std::printf("BYE\n");
  return 0;
}
