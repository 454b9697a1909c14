#include "EditorSnapshot.h"

#include <cstdio>

int writeEditorPng(AEffect* effect, const char* path, char* error, int errorSize) {
  (void)effect;
  (void)path;
  if (error && errorSize > 0) std::snprintf(error, size_t(errorSize), "editor snapshot not available");
  return 0;
}
