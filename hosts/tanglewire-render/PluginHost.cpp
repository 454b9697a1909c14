// SPDX-License-Identifier: GPL-3.0-or-later
#include "PluginHost.h"

#include <cstring>

#include "PluginLoader.h"

namespace twr {
namespace {

using EntryProc = AEffect* (*)(audioMasterCallback);

// Sample rate and block size the callback reports while an effect is being
// created (before its `user` field can point back at the host).
const PluginHost* g_loading = nullptr;

// Sanitizer builds leave the library mapped at unload: once it and the
// drawing and font libraries it pulls in are unmapped, their one-time
// allocations at load read as leaks with no names to them.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TW_KEEP_PLUGIN_MAPPED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// GCC defines the macro tested above under AddressSanitizer, while Clang answers through
// __has_feature; both ways set the same flag, which unload() checks.
#define TW_KEEP_PLUGIN_MAPPED 1
#endif

}  // namespace

PluginHost::~PluginHost() { unload(); }

// The plug-in calls this static function without a host pointer, so the host is found in two ways:
// through effect->user once load() has set it, else through g_loading while the entry function
// runs. With neither, rate and block size fall back to 44100 and 512, the same values as the
// fields' defaults.
intptr_t PluginHost::hostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                  void* ptr, float opt) {
  (void)index;
  (void)value;
  (void)opt;
  const PluginHost* host = g_loading;
  if (effect && effect->user) host = static_cast<const PluginHost*>(effect->user);
  switch (opcode) {
    case audioMasterVersion:
      return 2400;
    case audioMasterCurrentId:
      return effect ? effect->uniqueID : 0;
    case audioMasterGetSampleRate:
      return host ? host->rate_ : 44100;
    case audioMasterGetBlockSize:
      return host ? host->block_ : 512;
    case audioMasterGetCurrentProcessLevel:
      return 4;  // offline rendering
    case audioMasterGetTime:
      // The plug-in gets the address of time_ itself, not a copy, so a later setTime() changes
      // what it reads through that pointer. The pointer is valid only as long as this host object.
      return host ? reinterpret_cast<intptr_t>(&host->time_) : 0;
    case audioMasterGetLanguage:
      return 1;  // English
    case audioMasterGetAutomationState:
      return 1;  // automation off
    case audioMasterGetInputLatency:
    case audioMasterGetOutputLatency:
      return 0;
    case audioMasterGetVendorString:
      if (ptr) std::strcpy(static_cast<char*>(ptr), "Tanglewire project");
      return 1;
    case audioMasterGetProductString:
      if (ptr) std::strcpy(static_cast<char*>(ptr), "tanglewire-render");
      return 1;
    case audioMasterGetVendorVersion:
      return 1;
    case audioMasterCanDo: {
      const char* what = static_cast<const char*>(ptr);
      if (!what) return 0;
      static const char* const kYes[] = {"sendVstEvents", "sendVstMidiEvent", "sendVstTimeInfo",
                                         "startStopProcess", "offline"};
      for (const char* yes : kYes) {
        if (std::strcmp(what, yes) == 0) return 1;
      }
      return 0;
    }
    // Acknowledged with 1 and otherwise ignored: an automated value or an edit gesture is not
    // recorded anywhere.
    case audioMasterWantMidi:
    case audioMasterAutomate:
    case audioMasterUpdateDisplay:
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
    case audioMasterIOChanged:
      return 1;
    default:
      return 0;  // no window sizing, no directory, nothing else
  }
}

// A failure at any stage ends with no library and no effect held, and the cause in `error`. An
// effect loaded earlier is gone by then too, since unload() runs first.
bool PluginHost::load(const std::string& path, int sampleRate, int blockSize, std::string& error) {
  unload();
  // Rate, transport and block size are set before the entry call because the plug-in may already
  // ask for them through hostCallback() while it is being created.
  rate_ = sampleRate;
  time_ = VstTimeInfo{};  // stopped at the start until a render sets it
  time_.sampleRate = sampleRate;
  time_.tempo = 120.0;
  time_.timeSigNumerator = time_.timeSigDenominator = 4;
  time_.flags = kVstTempoValid | kVstTimeSigValid | kVstPpqPosValid;
  block_ = blockSize;
  std::string why;
  library_ = openPluginLibrary(path, why);
  if (!library_) {
    error = "cannot load plug-in " + path + ": " + why;
    return false;
  }
  void* entry = findPluginEntry(library_, "VSTPluginMain");
  if (!entry) entry = findPluginEntry(library_, "main");
  if (!entry) {
    error = path + " exports neither VSTPluginMain nor main";
    unload();
    return false;
  }
  // Set only around the entry call. It is a single static pointer, so two loads must not overlap.
  g_loading = this;
  AEffect* fx = reinterpret_cast<EntryProc>(entry)(&PluginHost::hostCallback);
  g_loading = nullptr;
  if (!fx) {
    error = path + ": the plug-in's entry returned no effect";
    unload();
    return false;
  }
  // effect_ is still null during these checks, so unload() releases the library without sending
  // effClose through a record that failed them.
  if (fx->magic != kEffectMagic) {
    error = path + ": the entry returned a record without the VstP magic";
    unload();
    return false;
  }
  // No inputs is accepted, as for an instrument, but at least one output is required; 64 is the
  // upper limit for each side.
  if (fx->numOutputs < 1 || fx->numOutputs > 64 || fx->numInputs < 0 || fx->numInputs > 64 ||
      fx->numParams < 0 || fx->numPrograms < 0) {
    error = path + ": implausible pin, parameter or program counts";
    unload();
    return false;
  }
  effect_ = fx;
  // This must come before effOpen: g_loading is null again, so callbacks made from here on find
  // the host only through `user`.
  effect_->user = this;
  dispatch(effOpen);
  dispatch(effSetSampleRate, 0, 0, nullptr, float(rate_));
  dispatch(effSetBlockSize, 0, block_);
  return true;
}

// Can be called repeatedly, or with nothing loaded. The effect is closed before the library,
// because the dispatcher being called is code inside that library.
void PluginHost::unload() {
  if (effect_) {
    dispatch(effClose);  // the plug-in deletes itself
    effect_ = nullptr;
  }
  if (library_) {
#ifndef TW_KEEP_PLUGIN_MAPPED
    closePluginLibrary(library_);
#endif
    library_ = nullptr;
  }
}

// Needs a loaded effect: effect_ is used without a null check, here and in the inline getters.
intptr_t PluginHost::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                              float opt) const {
  return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

std::string PluginHost::text(int32_t opcode, int32_t index) const {
  char buffer[256];  // far beyond any length the interface allows
  std::memset(buffer, 0, sizeof buffer);
  dispatch(opcode, index, 0, buffer);
  buffer[sizeof buffer - 1] = 0;
  return buffer;
}

bool PluginHost::programNameIndexed(int index, std::string& name) const {
  char buffer[256];
  std::memset(buffer, 0, sizeof buffer);
  const bool ok = dispatch(effGetProgramNameIndexed, index, -1, buffer) != 0;
  buffer[sizeof buffer - 1] = 0;
  name = ok ? buffer : "";
  return ok;
}

int PluginHost::canDo(const char* what) const {
  return int(dispatch(effCanDo, 0, 0, const_cast<char*>(what)));
}

void PluginHost::setProgram(int index) const {
  dispatch(effBeginSetProgram);
  dispatch(effSetProgram, 0, index);
  dispatch(effEndSetProgram);
}

// A name longer than kVstMaxProgNameLen - 1 characters is cut. strncpy writes no terminator in
// that case; the zero comes from the memset.
void PluginHost::setProgramName(const std::string& name) const {
  char buffer[kVstMaxProgNameLen];
  std::memset(buffer, 0, sizeof buffer);
  std::strncpy(buffer, name.c_str(), sizeof buffer - 1);
  dispatch(effSetProgramName, 0, 0, buffer);
}

// Mains go on before processing starts, and suspend() undoes the two steps in reverse order.
void PluginHost::resume() const {
  dispatch(effMainsChanged, 0, 1);
  dispatch(effStartProcess);
}

void PluginHost::suspend() const {
  dispatch(effStopProcess);
  dispatch(effMainsChanged, 0, 0);
}

}  // namespace twr
