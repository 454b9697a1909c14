// SPDX-License-Identifier: GPL-3.0-or-later
// The editor as an LV2 X11 UI: the same editor the VST 2.x library opens,
// on a UI-side instance of the effect class that holds the values the host
// reports and gives their texts. Control moves go out through the host's
// port writes; the host's values come back as port events; the window is
// worked through the idle interface. Everything runs on the host's UI
// thread.
#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include <cstring>
#include <new>

#include "AEffEditor.h"
#include "AEffGUIEditor.h"
#include "Lv2Ids.h"
#include "StringSynthEdit.h"

namespace {

// The editor's host side: the UI-side effect (it renders nothing) and the
// host's write function.
struct Lv2Editor {
  StringSynthEdit* effect = nullptr;
  LV2UI_Write_Function write = nullptr;
  LV2UI_Controller controller = nullptr;
  const LV2UI_Touch* touch = nullptr;

  ~Lv2Editor() {
    if (!effect) return;
    effect->dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
    delete effect;  // with its editor
  }
};

// UI thread: the editor's calls of its host.
intptr_t uiHost(AEffect* record, int32_t opcode, int32_t index, intptr_t, void*, float opt) {
  Lv2Editor* self = record ? static_cast<Lv2Editor*>(record->user) : nullptr;
  switch (opcode) {
    case audioMasterVersion:
      return 2400;
    case audioMasterAutomate:
      if (self && self->write && index >= 0 && index < kNumParams) {
        const float value = opt;
        self->write(self->controller, uint32_t(index), sizeof value, 0, &value);
      }
      return 0;
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
      if (self && self->touch && index >= 0 && index < kNumParams)
        self->touch->touch(self->touch->handle, uint32_t(index), opcode == audioMasterBeginEdit);
      return 1;
    default:
      return 0;
  }
}

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* pluginUri, const char*,
                         LV2UI_Write_Function write, LV2UI_Controller controller,
                         LV2UI_Widget* widget, const LV2_Feature* const* features) {
  if (!pluginUri || std::strcmp(pluginUri, TW_LV2_URI) != 0) return nullptr;
  void* parent = nullptr;
  const LV2UI_Resize* resize = nullptr;
  const LV2UI_Touch* touch = nullptr;
  for (int i = 0; features && features[i]; ++i) {
    const char* uri = features[i]->URI;
    if (std::strcmp(uri, LV2_UI__parent) == 0) parent = features[i]->data;
    if (std::strcmp(uri, LV2_UI__resize) == 0)
      resize = static_cast<const LV2UI_Resize*>(features[i]->data);
    if (std::strcmp(uri, LV2_UI__touch) == 0)
      touch = static_cast<const LV2UI_Touch*>(features[i]->data);
  }
  if (!parent) return nullptr;
  Lv2Editor* self = new (std::nothrow) Lv2Editor;
  if (!self) return nullptr;
  try {
    self->effect = new (std::nothrow) StringSynthEdit(uiHost);
  } catch (...) {
    self->effect = nullptr;
  }
  AEffGUIEditor* editor =
      self->effect ? dynamic_cast<AEffGUIEditor*>(self->effect->getEditor()) : nullptr;
  if (!editor || !self->effect->hasPrograms()) {
    delete self;
    return nullptr;
  }
  self->effect->getAeffect()->user = self;
  self->write = write;
  self->controller = controller;
  self->touch = touch;
  if (!self->effect->dispatcher(effEditOpen, 0, 0, parent, 0.0f) || !editor->getFrame() ||
      !editor->getFrame()->getPlatform()) {
    delete self;
    return nullptr;
  }
  *widget = reinterpret_cast<LV2UI_Widget>(editor->getFrame()->getPlatform()->nativeWindow());
  ERect* rect = nullptr;
  if (resize && editor->getRect(&rect) && rect)
    resize->ui_resize(resize->handle, rect->right - rect->left, rect->bottom - rect->top);
  return self;
}

void cleanup(LV2UI_Handle h) { delete static_cast<Lv2Editor*>(h); }

// A control port's value from the host: stored in the UI-side effect, which
// tells the editor; nothing is written back.
void portEvent(LV2UI_Handle h, uint32_t port, uint32_t size, uint32_t format,
               const void* buffer) {
  Lv2Editor* self = static_cast<Lv2Editor*>(h);
  if (format != 0 || size != sizeof(float) || port >= uint32_t(kNumParams) || !buffer) return;
  float value;
  std::memcpy(&value, buffer, sizeof value);
  self->effect->setParameter(int32_t(port), value);
}

int idle(LV2UI_Handle h) {
  static_cast<Lv2Editor*>(h)->effect->dispatcher(effEditIdle, 0, 0, nullptr, 0.0f);
  return 0;
}

const void* extensionData(const char* uri) {
  static const LV2UI_Idle_Interface idleInterface = {idle};
  if (std::strcmp(uri, LV2_UI__idleInterface) == 0) return &idleInterface;
  return nullptr;
}

const LV2UI_Descriptor kDescriptor = {TW_LV2_UI_URI, instantiate, cleanup, portEvent,
                                      extensionData};

}  // namespace

extern "C" __attribute__((visibility("default"))) const LV2UI_Descriptor* lv2ui_descriptor(
    uint32_t index) {
  return index == 0 ? &kDescriptor : nullptr;
}
