// SPDX-License-Identifier: GPL-3.0-or-later
// The instantiated plug-in: the effect plus its editor, which follows every
// stored parameter change.
#pragma once

#include "StringSynth.h"

class StringSynthEdit : public StringSynth {
 public:
  explicit StringSynthEdit(audioMasterCallback audioMaster);
  ~StringSynthEdit() override;

  // Any thread: stores the value, then tells the editor.
  void setParameter(int32_t index, float value) override;
};

// Set when an editor could not be made; from then on no instance is made.
bool editorOutOfMemory();

// The entry's work: checks the host, builds one instance and hands back its
// record, or null.
AEffect* createTanglewireEffect(audioMasterCallback audioMaster);
