// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestHost.h"

#include "ModuleLoader.h"

#ifndef _WIN32
#include <dlfcn.h>
#include <link.h>
#endif

#include <algorithm>
#include <cstring>

HostState gHost;

int HostState::count(int32_t opcode) const {
  return int(std::count_if(calls.begin(), calls.end(),
                           [opcode](const HostCall& c) { return c.opcode == opcode; }));
}

intptr_t testHostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void*,
                          float opt) {
  gHost.calls.push_back({effect, opcode, index, value, opt});
  if (effect && gHost.reenter) gHost.reenter(effect, opcode, index);
  switch (opcode) {
    case audioMasterVersion:
      return gHost.version;
    case audioMasterGetSampleRate:
      return 44100;
    case audioMasterGetBlockSize:
      return 512;
    default:
      return 0;
  }
}

const char* PluginLibrary::path() { return TW_PLUGIN_PATH; }

namespace {
#ifndef _WIN32
// Keeps the libraries the plug-in depends on resident, as they are in a host
// that links them itself: some allocate once at load and keep it for good,
// which would read as a leak once they were unloaded with the plug-in.
void pinDependencies(void* plugin) {
  link_map* map = nullptr;
  if (dlinfo(plugin, RTLD_DI_LINKMAP, &map) != 0 || !map) return;
  const link_map* self = map;
  while (map->l_prev) map = map->l_prev;
  for (; map; map = map->l_next) {
    if (map == self || !map->l_name || !map->l_name[0]) continue;
    dlopen(map->l_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  }
}
#else
void pinDependencies(void*) {}  // a DLL of ours imports only system DLLs
#endif
}  // namespace

PluginLibrary::PluginLibrary() {
  handle = twtest::openModule(path());
  if (handle) pinDependencies(handle);
  if (handle) entry = reinterpret_cast<Entry>(twtest::moduleSymbol(handle, "main"));
}

PluginLibrary::~PluginLibrary() { unload(); }

AEffect* PluginLibrary::create() const { return entry ? entry(testHostCallback) : nullptr; }

void PluginLibrary::unload() {
  if (handle) twtest::closeModule(handle);
  handle = nullptr;
  entry = nullptr;
}

bool PluginLibrary::isResident() { return twtest::moduleResident(path()); }

intptr_t dispatch(AEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                  float opt) {
  return e->dispatcher(e, opcode, index, value, ptr, opt);
}

std::string paramText(AEffect* e, int32_t opcode, int32_t index) {
  char text[256];
  std::memset(text, 0, sizeof text);
  dispatch(e, opcode, index, 0, text);
  return text;
}

void closeEffect(AEffect* e) {
  if (e) dispatch(e, effClose);
}
