// SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioEffectX.h"

#include <cmath>
#include <cstdint>

#include "AEffEditor.h"

// Carries calls between a plug-in and its host in both directions. Requests to the host go out
// through callHost with an audioMaster opcode, and most answers are reduced to a bool. Calls from
// the host arrive in dispatcher, which checks pointers and narrows integers where a case needs it,
// then calls a virtual method that a derived class may override. Key, knob and vendor requests
// reach the editor only when there is one, and opcodes not listed there go on to
// AudioEffect::dispatcher.
bool AudioEffectX::wantEvents(int32_t filter) {
  return callHost(audioMasterWantMidi, 0, filter) != 0;
}

bool AudioEffectX::beginEdit(int32_t index) { return callHost(audioMasterBeginEdit, index) != 0; }

bool AudioEffectX::endEdit(int32_t index) { return callHost(audioMasterEndEdit, index) != 0; }

bool AudioEffectX::updateDisplay() { return callHost(audioMasterUpdateDisplay) != 0; }

bool AudioEffectX::ioChanged() { return callHost(audioMasterIOChanged) != 0; }

bool AudioEffectX::sizeWindow(int32_t width, int32_t height) {
  return callHost(audioMasterSizeWindow, width, height) != 0;
}

bool AudioEffectX::sendVstEventsToHost(VstEvents* events) {
  return callHost(audioMasterProcessEvents, 0, 0, events) != 0;
}

// Returns the host's number rather than a bool, so a negative answer stays distinct from 0. The
// const_cast is needed because the callback takes a plain void*.
int32_t AudioEffectX::canHostDo(const char* text) {
  return int32_t(callHost(audioMasterCanDo, 0, 0, const_cast<char*>(text)));
}

// Both go through the virtual setters, so a derived class that keeps its
// own copy of the rate or size stays in step.
float AudioEffectX::updateSampleRate() {
  intptr_t rate = callHost(audioMasterGetSampleRate);
  // An answer of 0 or less leaves the stored rate alone, and the caller then gets the earlier
  // value.
  if (rate > 0) setSampleRate(float(rate));
  return sampleRate;
}

int32_t AudioEffectX::updateBlockSize() {
  intptr_t size = callHost(audioMasterGetBlockSize);
  // The upper bound is tested before narrowing: on a 64-bit build 4294967808 would otherwise turn
  // into a block size of 512.
  if (size > 0 && size <= INT32_MAX) setBlockSize(int32_t(size));
  return blockSize;
}

intptr_t AudioEffectX::vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) {
  return editor ? editor->vendorSpecific(index, value, ptr, opt) : 0;
}

intptr_t AudioEffectX::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                  float opt) {
  char* text = static_cast<char*>(ptr);
  switch (opcode) {
    case effProcessEvents:
      return processEvents(static_cast<VstEvents*>(ptr));  // may be null
    case effSetBlockSizeAndSampleRate:
      // Older 2.x hosts send both settings in one call instead of the two
      // separate opcodes.
      if (value >= 0 && value <= INT32_MAX) setBlockSize(int32_t(value));
      // The rate travels in opt and is set even when the size in value was out of range and
      // skipped.
      setSampleRate(opt);
      return 1;
    case effGetNumProgramCategories:
      return getNumCategories();
    case effCanBeAutomated:
      return canParameterBeAutomated(index) ? 1 : 0;
    case effString2Parameter:
      return text && string2parameter(index, text) ? 1 : 0;
    case effGetProgramNameIndexed:
      if (!text || value < INT32_MIN || value > INT32_MAX) return 0;
      // Here value carries the category and index the program, hence the range check on value
      // before it is narrowed.
      return getProgramNameIndexed(int32_t(value), index, text) ? 1 : 0;
    case effCopyProgram:
      return copyProgram(index) ? 1 : 0;
    case effGetInputProperties:
      return ptr && getInputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetOutputProperties:
      return ptr && getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetPlugCategory:
      return getPlugCategory();
    case effSetBypass:
      return setBypass(value != 0) ? 1 : 0;
    case effGetEffectName:
      return text && getEffectName(text) ? 1 : 0;
    case effGetVendorString:
      return text && getVendorString(text) ? 1 : 0;
    case effGetProductString:
      return text && getProductString(text) ? 1 : 0;
    case effGetVendorVersion:
      return getVendorVersion();
    case effVendorSpecific:
      return vendorSpecific(index, value, ptr, opt);
    case effSetEditKnobMode:
      if (value < INT32_MIN || value > INT32_MAX) return 0;
      return editor && editor->setKnobMode(int32_t(value)) ? 1 : 0;
    case effEditKeyDown:
    case effEditKeyUp: {
      if (!editor || value < INT32_MIN || value > INT32_MAX) return 0;
      // Converting a float outside the int32_t range is undefined, so such values become 0, and so
      // does NaN because its comparison is false. An opt of 2.0 gives 2, while 3e9 gives 0.
      const int32_t modifiers = std::fabs(opt) < 2147483520.0f ? int32_t(opt) : 0;
      const bool handled = opcode == effEditKeyDown
                               ? editor->onKeyDown(index, int32_t(value), modifiers)
                               : editor->onKeyUp(index, int32_t(value), modifiers);
      return handled ? 1 : 0;
    }
    case effCanDo:
      // A null pointer is replaced by an empty string, so canDo overrides get a valid string from
      // this call.
      return canDo(text ? text : "");
    case effGetTailSize:
      return getTailSize();
    case effGetVstVersion:
      return getVstVersion();
    case effStartProcess:
      return startProcess();
    case effStopProcess:
      return stopProcess();
    case effGetNumMidiInputChannels:
      return getNumMidiInputChannels();
    case effGetNumMidiOutputChannels:
      return getNumMidiOutputChannels();
    default:
      return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
  }
}
