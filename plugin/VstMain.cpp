// SPDX-License-Identifier: GPL-3.0-or-later
// The library's only exports: the host's entry points. Both build one
// instance (host's thread).
#include "StringSynthEdit.h"

#ifdef _WIN32
// The DLL's export table comes from exports.def, which also names
// legacyPluginMain "main" there.
#define TW_EXPORT extern "C"
#else
#define TW_EXPORT extern "C" __attribute__((visibility("default")))
#endif

TW_EXPORT AEffect* VSTPluginMain(audioMasterCallback audioMaster) {
  return createTanglewireEffect(audioMaster);
}

// Older hosts look the entry up under the name "main".
#ifdef _WIN32
TW_EXPORT AEffect* legacyPluginMain(audioMasterCallback audioMaster);
#else
TW_EXPORT AEffect* legacyPluginMain(audioMasterCallback audioMaster) __asm__("main");
#endif
TW_EXPORT AEffect* legacyPluginMain(audioMasterCallback audioMaster) {
  return createTanglewireEffect(audioMaster);
}
