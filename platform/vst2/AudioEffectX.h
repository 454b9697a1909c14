// SPDX-License-Identifier: GPL-3.0-or-later
// The extended effect base: events, pins, identity, capabilities, bank
// access and the host callbacks of interface version 2.x.
#pragma once

#include "AudioEffect.h"

class AudioEffectX : public AudioEffect {
 public:
  AudioEffectX(audioMasterCallback audioMaster, int32_t numPrograms, int32_t numParams)
      : AudioEffect(audioMaster, numPrograms, numParams) {}

  // Set-up.
  void isSynth(bool state = true) { setFlag(effFlagsIsSynth, state); }
  void noTail(bool state = true) { setFlag(effFlagsNoSoundInStop, state); }

  // Host callbacks (no-ops without a host callback).
  bool wantEvents(int32_t filter = 1);  // audioMasterWantMidi
  bool beginEdit(int32_t index);        // audioMasterBeginEdit
  bool endEdit(int32_t index);          // audioMasterEndEdit
  bool updateDisplay();                 // audioMasterUpdateDisplay
  bool ioChanged();                     // audioMasterIOChanged
  bool sizeWindow(int32_t width, int32_t height);
  bool sendVstEventsToHost(VstEvents* events);
  int32_t canHostDo(const char* text);
  float updateSampleRate();  // asks the host, stores and returns the rate
  int32_t updateBlockSize();

  intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                      float opt) override;

  // Dispatched operations of interface version 2.x.
  virtual int32_t processEvents(VstEvents* events) { (void)events; return 0; }
  virtual bool canParameterBeAutomated(int32_t index) { return index >= 0 && index < numParams; }
  virtual bool string2parameter(int32_t index, char* text) { (void)index; (void)text; return false; }
  virtual bool getProgramNameIndexed(int32_t category, int32_t index, char* text) {
    (void)category;
    (void)index;
    (void)text;
    return false;
  }
  virtual bool copyProgram(int32_t destination) { (void)destination; return false; }
  // Program categories the bank is shown in; the whole bank is one.
  virtual int32_t getNumCategories() { return 1; }
  virtual bool getInputProperties(int32_t index, VstPinProperties* properties) {
    (void)index;
    (void)properties;
    return false;
  }
  virtual bool getOutputProperties(int32_t index, VstPinProperties* properties) {
    (void)index;
    (void)properties;
    return false;
  }
  virtual int32_t getPlugCategory() {
    return (cEffect.flags & effFlagsIsSynth) ? kPlugCategSynth : kPlugCategUnknown;
  }
  virtual bool setBypass(bool onOff) { (void)onOff; return false; }
  virtual bool getEffectName(char* name) { (void)name; return false; }
  virtual bool getVendorString(char* text) { (void)text; return false; }
  virtual bool getProductString(char* text) { (void)text; return false; }
  virtual int32_t getVendorVersion() { return 0; }
  // Passed on to the editor unless a derived class handles the request.
  virtual intptr_t vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt);
  virtual int32_t canDo(const char* text) { (void)text; return 0; }
  virtual int32_t getTailSize() { return 0; }
  virtual int32_t getVstVersion() { return 2400; }
  virtual int32_t startProcess() { return 0; }
  virtual int32_t stopProcess() { return 0; }
  virtual int32_t getNumMidiInputChannels() { return 0; }
  virtual int32_t getNumMidiOutputChannels() { return 0; }
};
