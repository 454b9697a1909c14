// SPDX-License-Identifier: GPL-3.0-or-later
// Plays a MIDI song through a loaded plug-in block by block: each block's
// channel messages go to effProcessEvents with their offsets into the block
// as delta frames, then the block is processed and handed to a sink.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "MidiFile.h"
#include "PluginHost.h"

namespace twr {

class BlockSink {
 public:
  virtual ~BlockSink() = default;
  // `interleaved` holds frames x channels samples.
  virtual bool write(const float* interleaved, int frames, int channels, std::string& error) = 0;
};

struct RenderPlan {
  uint64_t songFrames = 0;   // up to and including the last event or track end
  uint64_t totalFrames = 0;  // songFrames plus the tail
  double songSeconds = 0.0;
};

// Length of a render: the song plus `tailSeconds` of ring-out.
RenderPlan planRender(const MidiSong& song, int sampleRate, double tailSeconds);

struct RenderStats {
  uint64_t frames = 0;
  uint64_t eventsSent = 0;
  float peak = 0.0f;        // largest finite magnitude
  bool nonFinite = false;   // a NaN or infinity was produced
};

// Called after each block with frames done and frames in total.
using ProgressFn = std::function<void(uint64_t done, uint64_t total)>;

// The plug-in must be loaded and suspended; it is resumed for the render and
// suspended again afterwards.
bool renderSong(const PluginHost& host, const MidiSong& song, const RenderPlan& plan,
                BlockSink& sink, const ProgressFn& progress, RenderStats& stats,
                std::string& error);

}  // namespace twr
