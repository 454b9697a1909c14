// SPDX-License-Identifier: GPL-3.0-or-later
// Loads a VST 2.x plug-in library the way a host does (dlopen or
// LoadLibrary, then its entry function with our host callback) and wraps the
// dispatcher calls the render tool needs. One thread drives everything: the
// tool's main thread acts as both the host's user-interface and audio thread.
#pragma once

#include <cstdint>
#include <string>

#include "vst2abi.h"

namespace twr {

class PluginHost {
 public:
  PluginHost() = default;
  ~PluginHost();
  PluginHost(const PluginHost&) = delete;
  PluginHost& operator=(const PluginHost&) = delete;

  // Library load, entry call, magic check, effOpen, sample rate and block size.
  bool load(const std::string& path, int sampleRate, int blockSize, std::string& error);
  void unload();

  AEffect* effect() const { return effect_; }
  intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                    float opt = 0.0f) const;

  int numParams() const { return effect_->numParams; }
  int numPrograms() const { return effect_->numPrograms; }
  int numInputs() const { return effect_->numInputs; }
  int numOutputs() const { return effect_->numOutputs; }
  int sampleRate() const { return rate_; }
  int blockSize() const { return block_; }

  std::string effectName() const { return text(effGetEffectName); }
  std::string vendorString() const { return text(effGetVendorString); }
  std::string productString() const { return text(effGetProductString); }
  std::string paramName(int index) const { return text(effGetParamName, index); }
  std::string paramLabel(int index) const { return text(effGetParamLabel, index); }
  std::string paramDisplay(int index) const { return text(effGetParamDisplay, index); }
  std::string programName() const { return text(effGetProgramName); }
  // Empty with false when the plug-in does not answer for that index.
  bool programNameIndexed(int index, std::string& name) const;
  int canDo(const char* what) const;

  float getParameter(int index) const { return effect_->getParameter(effect_, index); }
  void setParameter(int index, float value) const { effect_->setParameter(effect_, index, value); }
  int program() const { return int(dispatch(effGetProgram)); }
  void setProgram(int index) const;
  void setProgramName(const std::string& name) const;

  // Audio-thread side of a render: mains on and start, then blocks, then stop.
  void resume() const;
  void suspend() const;

  // The transport audioMasterGetTime answers with, set before each block.
  void setTime(const VstTimeInfo& time) const { time_ = time; }

  // Host callback answers (also used by tests).
  static intptr_t hostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                               void* ptr, float opt);

 private:
  std::string text(int32_t opcode, int32_t index = 0) const;

  void* library_ = nullptr;
  AEffect* effect_ = nullptr;
  int rate_ = 44100;
  int block_ = 512;
  mutable VstTimeInfo time_{};
};

}  // namespace twr
