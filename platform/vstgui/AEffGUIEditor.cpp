// SPDX-License-Identifier: GPL-3.0-or-later
#include "AEffGUIEditor.h"

#include "EditorPicture.h"

// Holds the window state of an editor between host calls. open records the parent window and the
// calling thread, a derived editor then builds the frame, and close forgets both once that frame
// is deleted. While a frame exists, idle handles events, runs idleWork and lets the frame redraw,
// and keys and pictures go through the same frame.
AEffGUIEditor::AEffGUIEditor(AudioEffectX* effect) : AEffEditor(effect), effectX(effect) {}

AEffGUIEditor::~AEffGUIEditor() = default;

// Hands out a pointer to the member itself, so the editor keeps ownership and later changes to
// rect show through it.
bool AEffGUIEditor::getRect(ERect** r) {
  if (!r) return false;
  *r = &rect;
  return true;
}

bool AEffGUIEditor::open(void* parentWindow) {
  systemWindow = parentWindow;
  windowThread.store(std::this_thread::get_id());
  return true;
}

void AEffGUIEditor::close() {
  systemWindow = nullptr;
  // A default-constructed id matches no running thread, so onWindowThread is false from here on.
  windowThread.store(std::thread::id());
}

bool AEffGUIEditor::onWindowThread() const {
  return std::this_thread::get_id() == windowThread.load();
}

void AEffGUIEditor::idle() {
  // The inIdle test stops a nested call, such as one made while events are being pumped.
  if (!frame || inIdle) return;
  // Cleared however the pass ends: a drawing that ran out of memory throws
  // to the dispatcher, and the next idle must run again.
  struct Pass {
    bool& flag;
    explicit Pass(bool& f) : flag(f) { flag = true; }
    ~Pass() { flag = false; }
  } pass(inIdle);
  if (CFramePlatform* platform = frame->getPlatform()) platform->pumpEvents();
  // The frame may be gone if the events closed the editor.
  if (frame) {
    idleWork();
    updateFlag.store(false, std::memory_order_relaxed);
    frame->idle();
  }
}

// Neither pumps events nor tests inIdle, so it still redraws when a mouse loop runs inside idle.
void AEffGUIEditor::doIdleStuff() {
  if (!frame) return;
  idleWork();
  frame->idle();
}

bool AEffGUIEditor::setKnobMode(int32_t mode) {
  if (mode < kCircularMode || mode > kLinearMode) return false;
  knobMode.store(mode, std::memory_order_relaxed);
  return true;
}

void AEffGUIEditor::beginEdit(long tag) {
  if (effectX) effectX->beginEdit(int32_t(tag));
}

void AEffGUIEditor::endEdit(long tag) {
  if (effectX) effectX->endEdit(int32_t(tag));
}

bool AEffGUIEditor::writePicture(const char* path) {
  if (!path || !path[0]) return false;
  if (frame) {
    idleWork();
    return frame->writePng(path);
  }
  // Closed: build a windowless frame just for the picture.
  if (!open(nullptr) || !frame) {
    // open may have recorded the window thread before failing, so its state is undone here.
    close();
    return false;
  }
  idleWork();
  const bool written = frame->writePng(path);
  close();
  return written;
}

intptr_t AEffGUIEditor::vendorSpecific(int32_t index, intptr_t, void* ptr, float) {
  if (index != kEditorPictureRequest) return 0;
  return writePicture(static_cast<const char*>(ptr)) ? 1 : 0;
}

bool AEffGUIEditor::onKeyDown(int32_t character, int32_t virtualKey, int32_t modifiers) {
  // virt holds one byte, so without this check a key of 256 would wrap to 0.
  if (!frame || virtualKey < 0 || virtualKey > 255) return false;
  CKeyCode key;
  key.character = character;
  key.virt = static_cast<unsigned char>(virtualKey);
  key.modifier = static_cast<unsigned char>(modifiers & 0xff);
  return frame->onKeyEvent(key) == 1;
}
