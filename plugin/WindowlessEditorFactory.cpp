// The editor of a build without a window back end for the editor: it shows
// no window, so the effect never announces one (no effFlagsHasEditor) and
// effEditOpen answers 0; parameter changes still reach it and are dropped.
#include <new>

#include "AEffEditor.h"
#include "AudioEffectX.h"
#include "EditorFactory.h"

namespace {
class WindowlessEditor : public AEffEditor {
 public:
  using AEffEditor::AEffEditor;
  bool open(void*) override { return false; }
  bool hasView() const override { return false; }
};
}  // namespace

// Null only when even this small object cannot be made (out of memory).
AEffEditor* createStringSynthEditor(AudioEffectX* effect) {
  if (!effect) return nullptr;
  return new (std::nothrow) WindowlessEditor(effect);
}
