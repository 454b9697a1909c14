// SPDX-License-Identifier: GPL-3.0-or-later
#include "EditorSnapshot.h"

#include <cstdio>

#include "../../platform/vstgui/EditorPicture.h"

// The editor draws the picture itself: the tool asks through the binary
// interface with a vendor-specific request that carries the file name.
int writeEditorPng(AEffect* effect, const char* path, char* error, int errorSize) {
  auto fail = [&](const char* why) {
    if (error && errorSize > 0) std::snprintf(error, size_t(errorSize), "%s", why);
    return 0;
  };
  if (!effect || !effect->dispatcher) return fail("no plug-in");
  if (!path || !path[0]) return fail("no file name");
  if (!(effect->flags & effFlagsHasEditor)) return fail("the plug-in has no editor");
  const intptr_t written = effect->dispatcher(effect, effVendorSpecific, kEditorPictureRequest, 0,
                                              const_cast<char*>(path), 0.0f);
  if (written != 1) return fail("the editor could not draw or write the picture");
  return 1;
}
