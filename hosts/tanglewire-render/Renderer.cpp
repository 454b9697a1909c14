// SPDX-License-Identifier: GPL-3.0-or-later
#include "Renderer.h"

#include "HostTime.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

namespace twr {
namespace {

// A VstEvents list sized for `capacity` entries (the record declares two).
class EventList {
 public:
  // Two leading words hold numEvents and reserved, and the pointers follow, so a capacity of 5
  // takes 7 words. The minimum of two pointers keeps the whole declared record inside the
  // allocation. The event arrays never grow after this, which keeps the addresses stored in the
  // list valid.
  explicit EventList(size_t capacity)
      : storage_(new intptr_t[2 + std::max<size_t>(capacity, 2)]()),
        midi_(std::max<size_t>(capacity, 1)),
        sysex_(std::max<size_t>(capacity, 1)) {}
  VstEvents* list() { return reinterpret_cast<VstEvents*>(storage_.get()); }
  void clear() { list()->numEvents = 0; }
  // The pointer array runs past the two entries the record declares.
  VstEvent** slots() {
    return reinterpret_cast<VstEvent**>(reinterpret_cast<char*>(storage_.get()) +
                                        offsetof(VstEvents, events));
  }
  // Appends without a bounds check, so no more than the constructor's capacity may be added
  // between two clears. numEvents indexes the pointer list and both event arrays alike; a mixed
  // list simply leaves unused entries in each array.
  void add(const MidiEvent& ev, int deltaFrames) {
    VstEvents* l = list();
    if (!ev.sysex.empty()) {
      VstMidiSysexEvent& x = sysex_[size_t(l->numEvents)];
      x = VstMidiSysexEvent{};
      x.type = kVstSysExType;
      x.byteSize = sizeof(VstMidiSysexEvent);
      x.deltaFrames = deltaFrames;
      x.dumpBytes = int32_t(ev.sysex.size());
      // The bytes are borrowed, not copied: ev must outlive the plug-in's use of the list.
      x.sysexDump = const_cast<char*>(reinterpret_cast<const char*>(ev.sysex.data()));
      slots()[l->numEvents++] = reinterpret_cast<VstEvent*>(&x);
      return;
    }
    VstMidiEvent& m = midi_[size_t(l->numEvents)];
    std::memset(&m, 0, sizeof m);
    m.type = kVstMidiType;
    m.byteSize = sizeof(VstMidiEvent);
    m.deltaFrames = deltaFrames;
    m.flags = 0;
    for (int i = 0; i < ev.size; ++i) m.midiData[i] = char(ev.bytes[i]);
    slots()[l->numEvents++] = reinterpret_cast<VstEvent*>(&m);
  }

 private:
  std::unique_ptr<intptr_t[]> storage_;  // numEvents, reserved, then the pointers
  std::vector<VstMidiEvent> midi_;
  std::vector<VstMidiSysexEvent> sysex_;
};

}  // namespace

RenderPlan planRender(const MidiSong& song, int sampleRate, double tailSeconds) {
  TempoMap map(song, sampleRate);
  RenderPlan plan;
  uint64_t lastTick = song.endTick;
  // Events may lie beyond the track end, and the later of the two sets the length.
  if (!song.events.empty()) lastTick = std::max(lastTick, song.events.back().tick);
  plan.songSeconds = map.secondsAt(lastTick);
  // frameAt gives an index, so one is added to get a count: a last event on frame 999 needs 1000
  // frames. A song with no events and no length gets 0, not 1.
  plan.songFrames = song.events.empty() && lastTick == 0 ? 0 : map.frameAt(lastTick) + 1;
  plan.totalFrames = plan.songFrames + uint64_t(std::llround(tailSeconds * sampleRate));
  return plan;
}

// Maps the events to frames and allocates the buffers before resuming the plug-in, then walks the
// plan one block at a time: time, events, audio, statistics, sink.
bool renderSong(const PluginHost& host, const MidiSong& song, const RenderPlan& plan,
                BlockSink& sink, const ProgressFn& progress, RenderStats& stats,
                std::string& error) {
  AEffect* fx = host.effect();
  const int block = host.blockSize();
  const int ins = host.numInputs();
  const int outs = host.numOutputs();
  const bool replacing = (fx->flags & effFlagsCanReplacing) != 0;

  TempoMap map(song, host.sampleRate());
  const SongClock clock(song, host.sampleRate());
  std::vector<uint64_t> frames(song.events.size());
  size_t mostInOneBlock = 0;
  // A sliding window over the frames, which must not decrease: first moves up until it shares a
  // block with i. With 64-frame blocks, frames 10, 60 and 70 lie in blocks 0, 0 and 1, so the most
  // in one block is 2. The render loop starts its blocks at multiples of the same size, so this
  // count bounds what it adds to the list.
  for (size_t i = 0, first = 0; i < song.events.size(); ++i) {
    frames[i] = map.frameAt(song.events[i].tick);
    while (frames[first] / uint64_t(block) != frames[i] / uint64_t(block)) ++first;
    mostInOneBlock = std::max(mostInOneBlock, i - first + 1);
  }
  EventList events(mostInOneBlock);

  // A plug-in without inputs still gets one silent channel, so the pointer array is never empty.
  std::vector<float> inputStore(size_t(std::max(ins, 1)) * size_t(block), 0.0f);
  std::vector<float> outputStore(size_t(outs) * size_t(block), 0.0f);
  std::vector<float*> inputs(size_t(std::max(ins, 1)));
  std::vector<float*> outputs(static_cast<size_t>(outs));
  for (size_t c = 0; c < inputs.size(); ++c) inputs[c] = inputStore.data() + c * size_t(block);
  for (size_t c = 0; c < outputs.size(); ++c) outputs[c] = outputStore.data() + c * size_t(block);
  std::vector<float> interleaved(size_t(outs) * size_t(block));

  stats = RenderStats{};
  host.resume();
  size_t next = 0;
  bool ok = true;
  for (uint64_t pos = 0; pos < plan.totalFrames; pos += uint64_t(block)) {
    // The last block may be short: 1000 frames in blocks of 512 give 512, then 488.
    const int n = int(std::min<uint64_t>(uint64_t(block), plan.totalFrames - pos));
    host.setTime(clock.at(pos));
    events.clear();
    // Sends each event once, in the block that contains its frame. Frame 700 in the block starting
    // at 512 gets a delta of 188.
    while (next < frames.size() && frames[next] < pos + uint64_t(n)) {
      events.add(song.events[next], int(frames[next] - pos));
      ++next;
    }
    if (events.list()->numEvents > 0) {
      host.dispatch(effProcessEvents, 0, 0, events.list());
      stats.eventsSent += uint64_t(events.list()->numEvents);
    }
    std::fill(inputStore.begin(), inputStore.end(), 0.0f);  // the plug-in may write its inputs
    if (replacing) {
      fx->processReplacing(fx, inputs.data(), outputs.data(), n);
    } else {
      // process adds to what the output buffers hold, so the previous block must be cleared first;
      // processReplacing overwrites them.
      std::fill(outputStore.begin(), outputStore.end(), 0.0f);
      fx->process(fx, inputs.data(), outputs.data(), n);
    }
    for (int f = 0; f < n; ++f) {
      for (int c = 0; c < outs; ++c) {
        const float v = outputs[size_t(c)][f];
        interleaved[size_t(f) * size_t(outs) + size_t(c)] = v;
        // Infinities are kept out of the peak, where one would hide every later finite value.
        if (!std::isfinite(v)) {
          stats.nonFinite = true;
        } else if (std::fabs(v) > stats.peak) {
          stats.peak = std::fabs(v);
        }
      }
    }
    // Leaves the loop instead of returning, so the plug-in is still suspended. The refused block
    // is not counted in stats.frames, though its events and peak are.
    if (!sink.write(interleaved.data(), n, outs, error)) {
      ok = false;
      break;
    }
    stats.frames += uint64_t(n);
    if (progress) progress(stats.frames, plan.totalFrames);
  }
  host.suspend();
  return ok;
}

}  // namespace twr
