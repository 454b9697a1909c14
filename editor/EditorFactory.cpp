#include "EditorFactory.h"

// Placeholder until the editor lands.
AEffEditor* createStringSynthEditor(AudioEffectX*) { return nullptr; }
