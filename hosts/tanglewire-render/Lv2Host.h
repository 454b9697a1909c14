// SPDX-License-Identifier: GPL-3.0-or-later
// Loads an LV2 plug-in through lilv the way an LV2 host does and wraps what
// the render tool needs: control ports by symbol or name, presets, preset
// files, and block rendering with MIDI as an atom sequence. One thread
// drives everything, as in PluginHost.
#pragma once

#include <lilv/lilv.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "MidiFile.h"
#include "Renderer.h"

namespace twr {

struct Lv2ControlPort {
  uint32_t index = 0;
  std::string symbol, name;
  float minimum = 0, maximum = 1, defaultValue = 0;
  float value = 0;  // what the port holds
};

struct Lv2Preset {
  std::string uri, label;
};

class Lv2Host {
 public:
  Lv2Host();
  ~Lv2Host();
  Lv2Host(const Lv2Host&) = delete;
  Lv2Host& operator=(const Lv2Host&) = delete;

  // Finds the plug-in (in `bundleDir` when given, else on the LV2 path),
  // checks it has no audio inputs, two audio outputs and a MIDI input, and
  // instantiates it with every control port at its default.
  bool load(const std::string& uri, const std::string& bundleDir, int sampleRate, int blockSize,
            std::string& error);

  const std::string& uri() const { return uri_; }
  std::string bundlePath() const;
  std::string binaryPath() const;
  std::string name() const;
  uint32_t numPorts() const;
  std::vector<Lv2ControlPort>& controls() { return controls_; }
  const std::vector<Lv2ControlPort>& controls() const { return controls_; }
  const std::vector<Lv2Preset>& presets() const { return presets_; }
  int numOutputs() const { return int(audioOutputs_.size()); }

  // A control port by symbol or name (the render tool's matching rules),
  // or by port index.
  bool findControl(const std::string& key, int& control, std::string& error) const;
  void setControl(int control, float value) {
    controls_[size_t(control)].value = value;
    controlValues_[controls_[size_t(control)].index] = value;
  }
  // A preset by its position in URI order, or by its label.
  bool findPreset(const std::string& key, int& preset, std::string& error) const;
  // Applies a preset's port values (and any plug-in state it holds).
  bool applyPreset(int preset, std::string& error);
  // A preset file: every port it names must be a control input and every
  // value within the port's range, or nothing changes.
  bool applyPresetFile(const std::string& path, std::string& error);

  bool render(const MidiSong& song, const RenderPlan& plan, BlockSink& sink,
              const ProgressFn& progress, RenderStats& stats, std::string& error);

  // URID map and unmap shared with the plug-in (also used by tests).
  LV2_URID map(const char* uri);
  const char* unmap(LV2_URID id) const;
  const LV2_Feature* const* features() const { return features_; }
  LilvInstance* instance() const { return instance_; }
  const LilvPlugin* plugin() const { return plugin_; }
  LilvWorld* world() const { return world_; }

 private:
  bool applyState(LilvState* state, std::string& error);
  static LV2_URID mapCallback(LV2_URID_Map_Handle handle, const char* uri);
  static const char* unmapCallback(LV2_URID_Unmap_Handle handle, LV2_URID id);

  LilvWorld* world_ = nullptr;
  const LilvPlugin* plugin_ = nullptr;
  LilvInstance* instance_ = nullptr;
  std::string uri_;
  int rate_ = 44100;
  int block_ = 512;
  std::vector<Lv2ControlPort> controls_;
  std::vector<float> controlValues_;  // per port index; the buffers the ports read
  std::vector<uint32_t> audioOutputs_;
  uint32_t midiInput_ = 0;
  std::vector<Lv2Preset> presets_;
  std::deque<std::string> uris_;  // id - 1 -> URI; a deque keeps names in place
  LV2_URID_Map mapFeature_{};
  LV2_URID_Unmap unmapFeature_{};
  LV2_Feature mapEntry_{}, unmapEntry_{};
  const LV2_Feature* features_[3] = {};
};

}  // namespace twr
