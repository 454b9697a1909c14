#include <dlfcn.h>
#include <unistd.h>

#include "PluginLoader.h"

namespace twr {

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

// <build>/plugin/ next to <build>/hosts/tanglewire-render/.
std::string defaultPluginPath() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "tanglewire-vs.so";
  self[n] = 0;
  std::string dir(self);
  dir = dir.substr(0, dir.rfind('/'));
  const std::string build = dir + "/../../plugin/tanglewire-vs.so";
  if (access(build.c_str(), F_OK) == 0) return build;
  const std::string beside = dir + "/tanglewire-vs.so";
  if (access(beside.c_str(), F_OK) == 0) return beside;
  return build;
}

}  // namespace twr
