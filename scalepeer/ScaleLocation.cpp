// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScaleLocation.h"

#include <cstdio>
#include <cstring>

namespace {
#if defined(_WIN32)
constexpr char kGear[] = "gear\\generators\\";
#else
constexpr char kGear[] = "gear/generators/";
#endif

// Any address inside this library.
const char kInsideThisLibrary = 0;

// The folder (with its trailing separator) of a module's file into folder:
// null for the host program, else any address inside the module; false when
// unknown.
bool moduleFolder(HMODULE module, char (&folder)[MAX_PATH]) {
  char name[MAX_PATH] = {};
  char* filePart = nullptr;
  DWORD n = GetModuleFileNameA(module, name, sizeof name);
  if (n == 0 || n >= sizeof name) return false;
  DWORD m = GetFullPathNameA(name, sizeof folder, folder, &filePart);
  if (m == 0 || m >= sizeof folder || filePart == nullptr) return false;
  *filePart = 0;
  return true;
}

void add(ScaleFilePlaces& places, const char* folder, const char* below) {
  if (places.count == ScaleFilePlaces::kMax) return;
  char* out = places.path[places.count];
  int n = std::snprintf(out, ScaleFilePlaces::kChars, "%s%sscales.txt", folder, below);
  if (n <= 0 || n >= ScaleFilePlaces::kChars) return;
  for (int i = 0; i < places.count; ++i)
    if (std::strcmp(places.path[i], out) == 0) return;
  ++places.count;
}
}  // namespace

void findScaleFilePlaces(ScaleFilePlaces& places) {
  places.count = 0;
  char folder[MAX_PATH] = {};
  if (moduleFolder(&kInsideThisLibrary, folder)) {
    add(places, folder, "");
#if !defined(_WIN32)
    // A Windows machine already lives in gear\generators\.
    add(places, folder, kGear);
#endif
  }
  if (moduleFolder(nullptr, folder)) add(places, folder, kGear);
}
