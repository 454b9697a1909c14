// SPDX-License-Identifier: GPL-3.0-or-later
#include "StringSynthEdit.h"

#include <atomic>
#include <new>

#include "AEffEditor.h"
#include "EditorFactory.h"

namespace {
// Never cleared: once an editor could not be made, the process is short of
// memory and every later instance is refused too.
std::atomic<bool> outOfMemory{false};
}  // namespace

bool editorOutOfMemory() { return outOfMemory.load(); }

StringSynthEdit::StringSynthEdit(audioMasterCallback audioMaster) : StringSynth(audioMaster) {
  setUniqueID(kUniqueId);
  AEffEditor* newEditor = createStringSynthEditor(this, &musician());
  if (newEditor)
    setEditor(newEditor);
  else
    outOfMemory = true;
}

StringSynthEdit::~StringSynthEdit() = default;

void StringSynthEdit::setParameter(int32_t index, float value) {
  StringSynth::setParameter(index, value);
  if (editor && acceptsParameter(index, value)) editor->setParameter(index, value);
}

AEffect* createTanglewireEffect(audioMasterCallback audioMaster) {
  if (!audioMaster) return nullptr;
  if (audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0) == 0) return nullptr;
  StringSynthEdit* effect = nullptr;
  try {
    effect = new (std::nothrow) StringSynthEdit(audioMaster);
  } catch (...) {  // nothing may cross into the host
    return nullptr;
  }
  if (!effect) return nullptr;
  if (outOfMemory || !effect->hasPrograms()) {
    delete effect;
    return nullptr;
  }
  return effect->getAeffect();
}
