// SPDX-License-Identifier: GPL-3.0-or-later
// The editor base of the view kit: an effect's editor whose window is a
// CFrame. It holds the effect, the editor rectangle and the frame, answers
// the host's editor calls, and carries the frame's edit gestures to the
// host.
#pragma once

#include <atomic>
#include <thread>

#include "AEffEditor.h"
#include "AudioEffectX.h"
#include "CFrame.h"

class AEffGUIEditor : public AEffEditor, public CFrameHost {
 public:
  explicit AEffGUIEditor(AudioEffectX* effect);
  ~AEffGUIEditor() override;

  // Window thread.
  bool getRect(ERect** rect) override;
  // Window thread. Derived editors call this first, then build the frame.
  bool open(void* parentWindow) override;
  // Window thread. Derived editors delete the frame, then call this.
  void close() override;
  // Window thread: processes the window's pending events, then redraws
  // every dirty view.
  void idle() override;
  bool hasView() const override { return true; }

  // Any thread: asks for a redraw at the next idle.
  void postUpdate() { updateFlag.store(true, std::memory_order_relaxed); }

  // Host knob mode (kCircularMode, kRelativCircularMode, kLinearMode).
  bool setKnobMode(int32_t mode) override;
  long getKnobMode() const override { return knobMode.load(std::memory_order_relaxed); }

  // Window thread: the frame's edit gestures, to the host.
  void beginEdit(long tag) override;
  void endEdit(long tag) override;
  // Window thread, inside a modal mouse loop: redraws what changed.
  void doIdleStuff() override;

  // Window thread: draws the editor offscreen and writes a PNG. Opens a
  // windowless frame for the call when the editor is closed.
  bool writePicture(const char* path);
  // Answers kEditorPictureRequest; 0 for any other request.
  intptr_t vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) override;
  // Window thread: a key the host passes on (VST virtual key and modifier
  // bits), to the frame's focus view.
  bool onKeyDown(int32_t character, int32_t virtualKey, int32_t modifiers) override;

  CFrame* getFrame() const { return frame; }
  AudioEffectX* getEffectX() const { return effectX; }
  // True on the thread that opened the editor, while it is open.
  bool onWindowThread() const;

 protected:
  // Hook for derived editors: work to do on the window thread at each idle
  // before dirty views are drawn.
  virtual void idleWork() {}

  ERect rect{};
  CFrame* frame = nullptr;
  AudioEffectX* effectX;
  std::atomic<bool> updateFlag{false};
  std::atomic<long> knobMode{kLinearMode};
  std::atomic<std::thread::id> windowThread{};
  bool inIdle = false;
};
