// SPDX-License-Identifier: GPL-3.0-or-later
// The effect base class over the binary interface: owns the AEffect record a
// host sees, maps the host's dispatcher opcodes onto virtual operations, and
// wraps the host callbacks a plug-in needs. Derive from AudioEffectX.
#pragma once

#include <atomic>

#include "vst2abi.h"

class AEffEditor;

class AudioEffect {
 public:
  AudioEffect(audioMasterCallback audioMaster, int32_t numPrograms, int32_t numParams);
  virtual ~AudioEffect();  // deletes the editor
  AudioEffect(const AudioEffect&) = delete;
  AudioEffect& operator=(const AudioEffect&) = delete;

  // Set-up, called from the constructor of a derived class.
  void setNumInputs(int32_t inputs) { cEffect.numInputs = inputs; }
  void setNumOutputs(int32_t outputs) { cEffect.numOutputs = outputs; }
  void setUniqueID(int32_t id) { cEffect.uniqueID = id; }
  void setInitialDelay(int32_t delay) { cEffect.initialDelay = delay; }
  void setEffectVersion(int32_t version) { cEffect.version = version; }
  void canProcessReplacing(bool state = true) { setFlag(effFlagsCanReplacing, state); }
  void hasVu(bool state = true) { setFlag(effFlagsHasVu, state); }
  void hasClip(bool state = true) { setFlag(effFlagsHasClip, state); }
  void canMono(bool state = true) { setFlag(effFlagsCanMono, state); }
  void programsAreChunks(bool state = true) { setFlag(effFlagsProgramChunks, state); }
  // Takes ownership; announces an editor to the host when it shows a view.
  void setEditor(AEffEditor* newEditor);

  AEffect* getAeffect() { return &cEffect; }
  AEffEditor* getEditor() const { return editor; }
  audioMasterCallback getAudioMaster() const { return audioMaster; }
  float getSampleRate() const { return sampleRate; }
  int32_t getBlockSize() const { return blockSize; }
  int32_t getNumPrograms() const { return numPrograms; }
  int32_t getNumParams() const { return numParams; }

  // Host callbacks (no-ops without a host callback).
  int32_t getMasterVersion();
  int32_t getMasterCurrentId();
  void masterIdle();
  // setParameter, then tells the host (audioMasterAutomate).
  virtual void setParameterAutomated(int32_t index, float value);

  // Text helpers for parameter displays; each writes at most kParamTextSize
  // bytes, terminator included.
  static void long2string(int32_t value, char* text);       // right-aligned, width 7
  static void float2string(float value, char* text);        // "%7.2f"
  static void dB2string(float value, char* text);           // "-oo" for 0 or below
  static void Hz2string(float samples, float sampleRate, char* text);
  static void ms2string(float samples, float sampleRate, char* text);

  // Dispatched operations. Threads: open/close and the editor calls on the
  // host's window thread; process*, processEvents and setParameter on the
  // audio thread (setParameter also from others); the rest on any
  // non-audio thread, and suspend/resume from either.
  virtual intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
  virtual void open() {}
  virtual void close() {}
  virtual void setProgram(int32_t program) { setCurrentProgram(program); }
  virtual int32_t getProgram() { return currentProgram(); }
  virtual void setProgramName(char* name) { (void)name; }
  virtual void getProgramName(char* name) { name[0] = 0; }
  virtual void getParameterLabel(int32_t index, char* label) { (void)index; (void)label; }
  virtual void getParameterDisplay(int32_t index, char* text) { (void)index; (void)text; }
  virtual void getParameterName(int32_t index, char* text) { (void)index; (void)text; }
  virtual float getVu() { return 0; }
  virtual int32_t getChunk(void** data, bool isPreset = false) {
    (void)data;
    (void)isPreset;
    return 0;
  }
  virtual int32_t setChunk(void* data, int32_t byteSize, bool isPreset = false) {
    (void)data;
    (void)byteSize;
    (void)isPreset;
    return 0;
  }
  virtual void setSampleRate(float newRate) { sampleRate = newRate; }
  virtual void setBlockSize(int32_t newSize) { blockSize = newSize; }
  virtual void suspend() {}
  virtual void resume() {}

  virtual void setParameter(int32_t index, float value) { (void)index; (void)value; }
  virtual float getParameter(int32_t index) { (void)index; return 0; }
  virtual void process(float** inputs, float** outputs, int32_t sampleFrames) {
    (void)inputs;
    (void)outputs;
    (void)sampleFrames;
  }
  virtual void processReplacing(float** inputs, float** outputs, int32_t sampleFrames) {
    (void)inputs;
    (void)outputs;
    (void)sampleFrames;
  }
  virtual void processDoubleReplacing(double** inputs, double** outputs, int32_t sampleFrames) {
    (void)inputs;
    (void)outputs;
    (void)sampleFrames;
  }

 protected:
  void setFlag(int32_t flag, bool state) {
    if (state)
      cEffect.flags |= flag;
    else
      cEffect.flags &= ~flag;
  }
  intptr_t callHost(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                    float opt = 0) {
    return audioMaster ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
  }

  // Trampolines the host calls through the AEffect record.
  static intptr_t dispatchEffectClass(AEffect* e, int32_t opcode, int32_t index, intptr_t value,
                                      void* ptr, float opt);
  static void processClass(AEffect* e, float** inputs, float** outputs, int32_t sampleFrames);
  static void processReplacingClass(AEffect* e, float** inputs, float** outputs,
                                    int32_t sampleFrames);
  static void processDoubleReplacingClass(AEffect* e, double** inputs, double** outputs,
                                          int32_t sampleFrames);
  static void setParameterClass(AEffect* e, int32_t index, float value);
  static float getParameterClass(AEffect* e, int32_t index);

  int32_t currentProgram() const { return curProgram.load(std::memory_order_relaxed); }
  void setCurrentProgram(int32_t program) { curProgram.store(program, std::memory_order_relaxed); }

  float sampleRate = 44100.0f;
  AEffEditor* editor = nullptr;
  audioMasterCallback audioMaster;
  int32_t numPrograms;
  int32_t numParams;
  // Written by a program change, read by setParameter on any thread: a
  // single value, relaxed.
  std::atomic<int32_t> curProgram{0};
  int32_t blockSize = 1024;
  AEffect cEffect;
};
