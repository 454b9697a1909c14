// SPDX-License-Identifier: GPL-3.0-or-later
// Mouse buttons, modifier keys and key codes as the kit's views receive them.
#pragma once

// Button and modifier bits of CDrawContext::getMouseButtons and of the
// buttons argument of CView::mouse.
enum CButtonState : long {
  kLButton = 1,
  kMButton = 2,
  kRButton = 4,
  kShift = 8,
  kControl = 16,
  kAlt = 32,
  kApple = 64,
};

// Virtual key numbers of the VST key code (the ones the kit's controls use).
enum VstVirtualKey : unsigned char {
  VKEY_BACK = 1,
  VKEY_TAB = 2,
  VKEY_RETURN = 4,
  VKEY_ESCAPE = 8,
  VKEY_LEFT = 11,
  VKEY_UP = 12,
  VKEY_RIGHT = 13,
  VKEY_DOWN = 14,
  VKEY_PAGEUP = 15,
  VKEY_PAGEDOWN = 16,
};

// Modifier bits of the VST key code.
enum VstModifierKey : unsigned char {
  MODIFIER_SHIFT = 1,
  MODIFIER_ALTERNATE = 2,
  MODIFIER_COMMAND = 4,
  MODIFIER_CONTROL = 8,
};

// One key press: a character (0 when a virtual key is given), a virtual key
// and the modifiers held.
struct CKeyCode {
  long character = 0;
  unsigned char virt = 0;
  unsigned char modifier = 0;
};
