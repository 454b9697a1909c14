// SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioEffect.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "AEffEditor.h"
#include "FixedFormat.h"

// Connects the C function table a host calls to the virtual methods of an effect object. The
// constructor fills cEffect with static trampolines and stores the object's address in it; each
// trampoline checks the record, recovers the effect and forwards the call. Opcodes go through
// dispatchEffectClass to the virtual dispatcher, which fans out to the operations and the editor,
// while audio and parameter calls reach their methods directly. effClose destroys the effect and
// its editor, so it must be the host's last call.
AEffEditor::~AEffEditor() = default;

AudioEffect::AudioEffect(audioMasterCallback audioMaster, int32_t numPrograms, int32_t numParams)
    : audioMaster(audioMaster), numPrograms(numPrograms), numParams(numParams) {
  // Clears the fields not assigned below, such as initialDelay, which would otherwise hold
  // indeterminate values.
  std::memset(&cEffect, 0, sizeof cEffect);
  cEffect.magic = kEffectMagic;
  cEffect.dispatcher = dispatchEffectClass;
  cEffect.process = processClass;
  cEffect.setParameter = setParameterClass;
  cEffect.getParameter = getParameterClass;
  cEffect.numPrograms = numPrograms;
  cEffect.numParams = numParams;
  cEffect.numInputs = 1;
  cEffect.numOutputs = 2;
  cEffect.flags = 0;
  cEffect.ioRatio = 1.0f;
  // Stored as an AudioEffect pointer, the exact type the trampolines cast back to, so the round
  // trip through void* also holds for derived classes.
  cEffect.object = this;
  cEffect.uniqueID = vst2::fourCC('N', 'o', 'E', 'f');
  cEffect.version = 1;
  cEffect.processReplacing = processReplacingClass;
  cEffect.processDoubleReplacing = processDoubleReplacingClass;
}

AudioEffect::~AudioEffect() { delete editor; }

void AudioEffect::setEditor(AEffEditor* newEditor) {
  // Setting the current editor again must stop here, or the delete below would destroy the object
  // being installed.
  if (newEditor == editor) return;
  delete editor;
  editor = newEditor;
  // hasView is asked only at this point; a later change of its answer does not reach the flag.
  setFlag(effFlagsHasEditor, editor != nullptr && editor->hasView());
}

int32_t AudioEffect::getMasterVersion() {
  // A host that does not answer is taken as a version 1 host.
  if (!audioMaster) return 1;
  const int32_t version = int32_t(audioMaster(&cEffect, audioMasterVersion, 0, 0, nullptr, 0));
  return version != 0 ? version : 1;
}

int32_t AudioEffect::getMasterCurrentId() { return int32_t(callHost(audioMasterCurrentId)); }

void AudioEffect::masterIdle() { callHost(audioMasterIdle); }

void AudioEffect::setParameterAutomated(int32_t index, float value) {
  // Stored first, so a host that reads the parameter back during the callback gets the new value.
  setParameter(index, value);
  callHost(audioMasterAutomate, index, 0, nullptr, value);
}

void AudioEffect::long2string(int32_t value, char* text) {
  std::snprintf(text, kParamTextSize, "%7d", int(value));
}

void AudioEffect::float2string(float value, char* text) {
  vst2::formatFixed(text, kParamTextSize, value, 2, 7);  // "%7.2f", no lock
}

void AudioEffect::dB2string(float value, char* text) {
  // Written as a negated comparison so that NaN also takes this branch instead of reaching log10.
  if (!(value > 0.0f)) {
    std::snprintf(text, kParamTextSize, "-oo");
    return;
  }
  // A gain of 0.5 gives 20 * log10(0.5), shown as -6.02.
  float2string(float(20.0 * std::log10(double(value))), text);
}

void AudioEffect::Hz2string(float samples, float rate, char* text) {
  if (!(samples > 0.0f)) {
    float2string(0.0f, text);
    return;
  }
  // Treats samples as a period: 100 samples at 44100 show as 441.00.
  float2string(rate / samples, text);
}

void AudioEffect::ms2string(float samples, float rate, char* text) {
  if (!(rate > 0.0f)) {
    float2string(0.0f, text);
    return;
  }
  // 441 samples at 44100 show as 10.00.
  float2string(samples * 1000.0f / rate, text);
}

intptr_t AudioEffect::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                 float opt) {
  char* text = static_cast<char*>(ptr);
  switch (opcode) {
    case effOpen:
      open();
      return 0;
    case effClose:
      close();
      return 0;
    case effSetProgram:
      // Where intptr_t has 64 bits, a value outside the int32_t range is dropped; the cast would
      // turn 2^32 into program 0.
      if (value >= INT32_MIN && value <= INT32_MAX) setProgram(int32_t(value));
      return 0;
    case effGetProgram:
      return getProgram();
    case effSetProgramName:
      if (text) setProgramName(text);
      return 0;
    case effGetProgramName:
      // Null is filtered here because the default getProgramName writes name[0] unchecked.
      if (text) getProgramName(text);
      return 0;
    case effGetParamLabel:
      if (text) getParameterLabel(index, text);
      return 0;
    case effGetParamDisplay:
      if (text) getParameterDisplay(index, text);
      return 0;
    case effGetParamName:
      if (text) getParameterName(index, text);
      return 0;
    case effGetVu:
      // Scales to a 16-bit range and truncates: 0.5 becomes 16383.
      return intptr_t(getVu() * 32767.0f);
    case effSetSampleRate:
      setSampleRate(opt);
      return 0;
    case effSetBlockSize:
      if (value >= 0 && value <= INT32_MAX) setBlockSize(int32_t(value));
      return 0;
    case effMainsChanged:
      if (value)
        resume();
      else
        suspend();
      return 0;
    case effEditGetRect:
      if (!editor || !ptr) return 0;
      return editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
    case effEditOpen:
      return editor && editor->open(ptr) ? 1 : 0;
    case effEditClose:
      if (editor) editor->close();
      return 0;
    case effEditIdle:
      if (editor) editor->idle();
      return 0;
    case effIdentify:
      return kEffectIdentify;
    case effGetChunk:
      if (!ptr) return 0;
      // A nonzero index asks for a single preset, passed on as isPreset.
      return getChunk(static_cast<void**>(ptr), index != 0);
    case effSetChunk:
      if (value < 0 || value > INT32_MAX) return 0;
      return setChunk(ptr, int32_t(value), index != 0);
    default:
      return 0;
  }
}

intptr_t AudioEffect::dispatchEffectClass(AEffect* e, int32_t opcode, int32_t index,
                                          intptr_t value, void* ptr, float opt) {
  if (!e || !e->object) return 0;
  auto* effect = static_cast<AudioEffect*>(e->object);
  // Nothing may cross into the host: an operation that runs out of memory
  // answers 0.
  try {
    // The dispatcher runs first, so close() still works on a live object. The record e is a member
    // of the effect, so after the delete neither may be touched.
    if (opcode == effClose) {
      effect->dispatcher(opcode, index, value, ptr, opt);
      delete effect;
      return 1;
    }
    return effect->dispatcher(opcode, index, value, ptr, opt);
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

void AudioEffect::processClass(AEffect* e, float** inputs, float** outputs, int32_t frames) {
  // Empty or negative blocks stop here, so the processing methods can rely on at least one frame.
  if (e && e->object && frames > 0)
    static_cast<AudioEffect*>(e->object)->process(inputs, outputs, frames);
}

void AudioEffect::processReplacingClass(AEffect* e, float** inputs, float** outputs,
                                        int32_t frames) {
  if (e && e->object && frames > 0)
    static_cast<AudioEffect*>(e->object)->processReplacing(inputs, outputs, frames);
}

void AudioEffect::processDoubleReplacingClass(AEffect* e, double** inputs, double** outputs,
                                              int32_t frames) {
  if (e && e->object && frames > 0)
    static_cast<AudioEffect*>(e->object)->processDoubleReplacing(inputs, outputs, frames);
}

void AudioEffect::setParameterClass(AEffect* e, int32_t index, float value) {
  if (e && e->object) static_cast<AudioEffect*>(e->object)->setParameter(index, value);
}

float AudioEffect::getParameterClass(AEffect* e, int32_t index) {
  if (!e || !e->object) return 0.0f;
  return static_cast<AudioEffect*>(e->object)->getParameter(index);
}
