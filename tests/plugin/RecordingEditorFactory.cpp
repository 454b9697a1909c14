// SPDX-License-Identifier: GPL-3.0-or-later
#include <new>

#include "AudioEffectX.h"
#include "EditorFactory.h"
#include "RecordingEditor.h"

// Gives the effect a RecordingEditor, or null when gEditorLog.refuse is set or memory runs out.
EditorLog gEditorLog;

AEffEditor* createStringSynthEditor(AudioEffectX* effect, MusicianSettings*) {
  if (gEditorLog.refuse) return nullptr;
  return new (std::nothrow) RecordingEditor(effect);
}
