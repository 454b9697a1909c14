// SPDX-License-Identifier: GPL-3.0-or-later
// The plain editor base: the window side of an effect. The effect owns its
// editor and deletes it; the host reaches it through the effect's dispatcher
// (effEditGetRect, effEditOpen, effEditClose, effEditIdle).
#pragma once

#include "vst2abi.h"

class AudioEffect;

class AEffEditor {
 public:
  explicit AEffEditor(AudioEffect* effect) : effect(effect) {}
  virtual ~AEffEditor();
  AEffEditor(const AEffEditor&) = delete;
  AEffEditor& operator=(const AEffEditor&) = delete;

  // Window thread. Stores a pointer to the editor's size in *rect; false
  // when there is no window to size.
  virtual bool getRect(ERect** rect) {
    if (rect) *rect = nullptr;
    return false;
  }
  // Window thread. Builds the editor inside the host's window.
  virtual bool open(void* parentWindow) {
    systemWindow = parentWindow;
    return true;
  }
  // Window thread.
  virtual void close() { systemWindow = nullptr; }
  // Window thread, regularly while open.
  virtual void idle() {}
  // Any thread that changes a parameter: the effect tells its editor of
  // every stored value so the controls can follow.
  virtual void setParameter(int32_t index, float value) {
    (void)index;
    (void)value;
  }
  // Window thread: the host's knob mode (0 circular, 1 relative circular,
  // 2 linear); true when taken.
  virtual bool setKnobMode(int32_t mode) {
    (void)mode;
    return false;
  }
  // Window thread: keys the host passes on; true when handled.
  virtual bool onKeyDown(int32_t character, int32_t virtualKey, int32_t modifiers) {
    (void)character;
    (void)virtualKey;
    (void)modifiers;
    return false;
  }
  virtual bool onKeyUp(int32_t character, int32_t virtualKey, int32_t modifiers) {
    (void)character;
    (void)virtualKey;
    (void)modifiers;
    return false;
  }
  // Requests of the effect's vendor-specific call that the effect does not
  // handle itself.
  virtual intptr_t vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) {
    (void)index;
    (void)value;
    (void)ptr;
    (void)opt;
    return 0;
  }
  // Whether this editor shows a window at all. An editor that does not is
  // never announced to hosts (no effFlagsHasEditor).
  virtual bool hasView() const { return true; }

  bool isOpen() const { return systemWindow != nullptr; }
  AudioEffect* getEffect() const { return effect; }

 protected:
  AudioEffect* effect;
  void* systemWindow = nullptr;
};
