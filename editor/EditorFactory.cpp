#include "EditorFactory.h"

#include <new>

#include "../platform/vst2/AEffEditor.h"
#include "../platform/vst2/AudioEffectX.h"

namespace {
// Stands in until the real editor lands: opens no window, so the plug-in
// does not announce an editor to hosts.
class NullEditor final : public AEffEditor {
 public:
  explicit NullEditor(AudioEffectX* effect) : AEffEditor(effect) {}
  bool open(void*) override { return false; }
  bool hasView() const override { return false; }
};
}  // namespace

AEffEditor* createStringSynthEditor(AudioEffectX* effect) {
  return new (std::nothrow) NullEditor(effect);
}
