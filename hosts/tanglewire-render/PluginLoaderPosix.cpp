// SPDX-License-Identifier: GPL-3.0-or-later
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

#include "PluginLoader.h"

namespace twr {

// Wraps dlopen, dlsym and dlclose for the plug-in host, and finds a default plug-in by probing
// paths relative to the running executable. RTLD_NOW makes unresolved symbols fail here, with a
// text for `why`, and not at a later call.
void* openPluginLibrary(const std::string& path, std::string& why) {
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* text = dlerror();
    why = text ? text : "unknown reason";
  }
  return library;
}

void* findPluginEntry(void* library, const char* name) { return dlsym(library, name); }

void closePluginLibrary(void* library) { dlclose(library); }

// <build>/plugin/ next to <build>/hosts/tanglewire-render/, or a library
// beside the tool, or an installed one: <bin>/../lib/vst/ (a system
// install), ~/.vst/ (a user's install).
std::string defaultPluginPath() {
  char self[4096];
  // readlink adds no terminating zero, so one byte of the buffer is held back for it.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "tanglewire-vs.so";
  self[n] = 0;
  std::string dir(self);
  dir = dir.substr(0, dir.rfind('/'));
  const std::string build = dir + "/../../plugin/tanglewire-vs.so";
  if (access(build.c_str(), F_OK) == 0) return build;
  const std::string beside = dir + "/tanglewire-vs.so";
  if (access(beside.c_str(), F_OK) == 0) return beside;
  const std::string system = dir + "/../lib/vst/tanglewire-vs.so";
  if (access(system.c_str(), F_OK) == 0) return system;
  const char* home = std::getenv("HOME");
  const std::string user = std::string(home ? home : "") + "/.vst/tanglewire-vs.so";
  // With HOME unset or empty the path would start at the root directory, so it is not tried.
  if (home && *home && access(user.c_str(), F_OK) == 0) return user;
  return build;
}

}  // namespace twr
