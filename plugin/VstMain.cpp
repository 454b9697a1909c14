// The library's only exports: the host's entry points. Both build one
// instance (host's thread).
#include "StringSynthEdit.h"

#define TW_EXPORT extern "C" __attribute__((visibility("default")))

TW_EXPORT AEffect* VSTPluginMain(audioMasterCallback audioMaster) {
  return createTanglewireEffect(audioMaster);
}

// Older hosts look the entry up under the name "main".
TW_EXPORT AEffect* legacyPluginMain(audioMasterCallback audioMaster) __asm__("main");
TW_EXPORT AEffect* legacyPluginMain(audioMasterCallback audioMaster) {
  return createTanglewireEffect(audioMaster);
}
