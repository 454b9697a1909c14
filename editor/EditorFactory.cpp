// SPDX-License-Identifier: GPL-3.0-or-later
#include "EditorFactory.h"

#include <new>

#include "StringSynthEditor.h"

// Null when the editor cannot be made; the plug-in then applies its
// out-of-memory rule.
AEffEditor* createStringSynthEditor(AudioEffectX* effect, MusicianSettings* settings) {
  if (!effect) return nullptr;
  auto* editor = new (std::nothrow) StringSynthEditor(effect, settings);
  if (editor && !editor->getBackground()) {
    delete editor;
    return nullptr;
  }
  return editor;
}
