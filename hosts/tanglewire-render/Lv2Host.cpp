// SPDX-License-Identifier: GPL-3.0-or-later
#include "Lv2Host.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/presets/presets.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

#include "Lookup.h"

namespace twr {
namespace {

// A lilv node that frees itself.
struct Node {
  LilvNode* node;
  explicit Node(LilvNode* n) : node(n) {}
  // lilv accepts null here, so a node that could not be made needs no check.
  ~Node() { lilv_node_free(node); }
  // A copy would free the same node twice.
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  // Lends the node to lilv calls; it stays owned here.
  operator const LilvNode*() const { return node; }
};

std::string text(const LilvNode* node) {
  const char* s = node ? lilv_node_as_string(node) : nullptr;
  return s ? s : "";
}

// The parsed path is a new string that has to go back through lilv_free. A URI that is no file URI
// is returned as its own text.
std::string pathOf(const LilvNode* uri) {
  char* path = uri ? lilv_file_uri_parse(lilv_node_as_uri(uri), nullptr) : nullptr;
  std::string out = path ? path : text(uri);
  lilv_free(path);
  return out;
}

// Port values a preset or state carries, gathered before any is set.
struct PortValue {
  std::string symbol;
  float value;
  // False when the value has none of the types gather converts.
  bool number;
};

// Called by lilv once per port value of a state; `user` carries the host and the list to fill.
// Types are compared as the host's own URIDs, so the state has to be loaded with the same map. The
// size is checked before the bytes are copied.
void gather(const char* symbol, void* user, const void* value, uint32_t size, uint32_t type) {
  auto* ctx = static_cast<std::pair<Lv2Host*, std::vector<PortValue>*>*>(user);
  Lv2Host* host = ctx->first;
  PortValue pv{symbol ? symbol : "", 0.0f, false};
  if (type == host->map(LV2_ATOM__Float) && size == sizeof(float)) {
    std::memcpy(&pv.value, value, sizeof(float));
    pv.number = true;
  } else if (type == host->map(LV2_ATOM__Double) && size == sizeof(double)) {
    double d;
    std::memcpy(&d, value, sizeof d);
    pv.value = float(d);
    pv.number = true;
  } else if (type == host->map(LV2_ATOM__Int) && size == sizeof(int32_t)) {
    int32_t i;
    std::memcpy(&i, value, sizeof i);
    pv.value = float(i);
    pv.number = true;
  }
  // Values of other types are added too, so that applyState can refuse the preset instead of
  // passing over them.
  ctx->second->push_back(pv);
}

}  // namespace

Lv2Host::Lv2Host() {
  // The features point into this object, so it has to stay at its address while the plug-in lives.
  // The null entry ends the list.
  mapFeature_ = {this, mapCallback};
  unmapFeature_ = {this, unmapCallback};
  mapEntry_ = {LV2_URID__map, &mapFeature_};
  unmapEntry_ = {LV2_URID__unmap, &unmapFeature_};
  features_[0] = &mapEntry_;
  features_[1] = &unmapEntry_;
  features_[2] = nullptr;
}

Lv2Host::~Lv2Host() {
  // The instance goes first, as it was made from plug-in data the world owns.
  if (instance_) lilv_instance_free(instance_);
  if (world_) lilv_world_free(world_);
}

// A URID is the position in uris_ plus one, as 0 is no valid URID in LV2: the first URI gets 1,
// and asking again gives 1 again. Entries must not be removed or reordered while the plug-in holds
// such numbers.
LV2_URID Lv2Host::map(const char* uri) {
  for (size_t i = 0; i < uris_.size(); ++i)
    if (uris_[i] == uri) return LV2_URID(i + 1);
  uris_.emplace_back(uri);
  return LV2_URID(uris_.size());
}

// Null for 0 and for numbers that were not given out.
const char* Lv2Host::unmap(LV2_URID id) const {
  return id >= 1 && id <= uris_.size() ? uris_[id - 1].c_str() : nullptr;
}

LV2_URID Lv2Host::mapCallback(LV2_URID_Map_Handle handle, const char* uri) {
  return static_cast<Lv2Host*>(handle)->map(uri);
}

const char* Lv2Host::unmapCallback(LV2_URID_Unmap_Handle handle, LV2_URID id) {
  return static_cast<Lv2Host*>(handle)->unmap(id);
}

// Finds the plug-in, sorts its ports, lists its presets and makes the instance, in that order, so
// a plug-in this host cannot serve is refused before its code is instantiated. What was acquired
// before a failure is freed by the destructor. One call per object: the lists of controls, outputs
// and presets are added to, not cleared.
bool Lv2Host::load(const std::string& uri, const std::string& bundleDir, int sampleRate,
                   int blockSize, std::string& error) {
  rate_ = sampleRate;
  block_ = blockSize;
  uri_ = uri;
  world_ = lilv_world_new();
  if (!world_) {
    error = "lilv could not start";
    return false;
  }
  if (!bundleDir.empty()) {
    std::string dir = bundleDir;
    // A bundle URI has to end in a slash; otherwise the relative references in its manifest
    // resolve against the directory above.
    if (dir.back() != '/') dir += '/';
    Node bundle(lilv_new_file_uri(world_, nullptr, dir.c_str()));
    lilv_world_load_bundle(world_, bundle);
  } else {
    lilv_world_load_all(world_);
  }
  Node uriNode(lilv_new_uri(world_, uri.c_str()));
  // An unusable URI text gives a null node, which must not reach the search.
  plugin_ = uriNode.node ? lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), uriNode)
                         : nullptr;
  if (!plugin_) {
    error = "no LV2 plug-in " + uri + (bundleDir.empty() ? " on the LV2 path" : " in " + bundleDir);
    return false;
  }
  if (!lilv_plugin_verify(plugin_)) {
    error = uri + ": the plug-in's description is incomplete";
    return false;
  }

  Node input(lilv_new_uri(world_, LV2_CORE__InputPort));
  Node output(lilv_new_uri(world_, LV2_CORE__OutputPort));
  Node control(lilv_new_uri(world_, LV2_CORE__ControlPort));
  Node audio(lilv_new_uri(world_, LV2_CORE__AudioPort));
  Node atomPort(lilv_new_uri(world_, LV2_ATOM__AtomPort));
  Node midiEvent(lilv_new_uri(world_, LV2_MIDI__MidiEvent));
  Node optional(lilv_new_uri(world_, LV2_CORE__connectionOptional));
  const uint32_t ports = lilv_plugin_get_num_ports(plugin_);
  std::vector<float> mins(ports), maxs(ports), defs(ports);
  lilv_plugin_get_port_ranges_float(plugin_, mins.data(), maxs.data(), defs.data());
  // Sized for all ports and indexed by port number. The plug-in is later given addresses into it,
  // so it must not be resized after that.
  controlValues_.assign(ports, 0.0f);
  bool haveMidi = false;
  for (uint32_t i = 0; i < ports; ++i) {
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin_, i);
    const bool isIn = lilv_port_is_a(plugin_, port, input);
    if (lilv_port_is_a(plugin_, port, control) && isIn) {
      Lv2ControlPort c;
      c.index = i;
      c.symbol = text(lilv_port_get_symbol(plugin_, port));
      LilvNode* name = lilv_port_get_name(plugin_, port);
      c.name = text(name);
      lilv_node_free(name);
      // lilv reports a missing bound or default as NaN. The range then falls back to 0 and 1, and
      // the default to the minimum.
      c.minimum = std::isnan(mins[i]) ? 0.0f : mins[i];
      c.maximum = std::isnan(maxs[i]) ? 1.0f : maxs[i];
      c.defaultValue = std::isnan(defs[i]) ? c.minimum : defs[i];
      c.value = c.defaultValue;
      controlValues_[i] = c.value;
      controls_.push_back(c);
    } else if (lilv_port_is_a(plugin_, port, audio)) {
      if (isIn) {
        error = uri + ": an instrument with audio inputs is not supported";
        return false;
      }
      audioOutputs_.push_back(i);
    } else if (lilv_port_is_a(plugin_, port, atomPort) && isIn &&
               lilv_port_supports_event(plugin_, port, midiEvent) && !haveMidi) {
      // Only the first MIDI input is used; a further one is accepted below only if its connection
      // is optional.
      midiInput_ = i;
      haveMidi = true;
    } else if (!lilv_port_has_property(plugin_, port, optional) &&
               !lilv_port_is_a(plugin_, port, control)) {
      error = uri + ": port " + std::to_string(i) + " is of a kind this host cannot connect";
      return false;
    }
  }
  if (!haveMidi || audioOutputs_.empty()) {
    error = uri + ": needs a MIDI input and at least one audio output";
    return false;
  }

  Node presetClass(lilv_new_uri(world_, LV2_PRESETS__Preset));
  Node label(lilv_new_uri(world_, LILV_NS_RDFS "label"));
  LilvNodes* related = lilv_plugin_get_related(plugin_, presetClass);
  LILV_FOREACH(nodes, it, related) {
    const LilvNode* preset = lilv_nodes_get(related, it);
    // The manifest may only point to the preset's own file, so that is loaded before the label is
    // asked for.
    lilv_world_load_resource(world_, preset);
    LilvNode* name = lilv_world_get(world_, preset, label, nullptr);
    presets_.push_back({text(preset), text(name)});
    lilv_node_free(name);
  }
  // Frees the preset nodes as well, which is why their texts were copied above.
  lilv_nodes_free(related);
  // Fixes the numbers findPreset and applyPreset work with. The order is by text, so a URI ending
  // in "10" comes before the same one ending in "2".
  std::sort(presets_.begin(), presets_.end(),
            [](const Lv2Preset& a, const Lv2Preset& b) { return a.uri < b.uri; });

  instance_ = lilv_plugin_instantiate(plugin_, double(sampleRate), features_);
  if (!instance_) {
    error = uri + ": the plug-in refused to instantiate";
    return false;
  }
  // From here a parameter changes by writing its slot; the plug-in reads it at the next run. Audio
  // and MIDI ports are connected in render.
  for (const Lv2ControlPort& c : controls_)
    lilv_instance_connect_port(instance_, c.index, &controlValues_[c.index]);
  return true;
}

// These and name() need a plug-in found by load.
std::string Lv2Host::bundlePath() const { return pathOf(lilv_plugin_get_bundle_uri(plugin_)); }
std::string Lv2Host::binaryPath() const { return pathOf(lilv_plugin_get_library_uri(plugin_)); }
uint32_t Lv2Host::numPorts() const { return lilv_plugin_get_num_ports(plugin_); }

std::string Lv2Host::name() const {
  LilvNode* n = lilv_plugin_get_name(plugin_);
  std::string out = text(n);
  lilv_node_free(n);
  return out;
}

// Gives a position in controls_, not a port index; the two differ when other ports come between.
bool Lv2Host::findControl(const std::string& key, int& control, std::string& error) const {
  std::vector<std::string> symbols, names;
  for (const Lv2ControlPort& c : controls_) {
    symbols.push_back(c.symbol);
    names.push_back(c.name);
  }
  std::string ignored;
  // Symbols are tried before names. A key starting with a digit skips them, as no LV2 symbol does,
  // and findInNames takes it as a number if it is all digits. An error from this step is dropped,
  // since the names may still match.
  if (!key.empty() && !std::isdigit(static_cast<unsigned char>(key[0])) &&
      findInNames(symbols, key, false, "parameter", control, ignored))
    return true;
  return findInNames(names, key, true, "parameter", control, error);
}

bool Lv2Host::findPreset(const std::string& key, int& preset, std::string& error) const {
  std::vector<std::string> labels;
  for (const Lv2Preset& p : presets_) labels.push_back(p.label);
  return findInNames(labels, key, false, "preset", preset, error);
}

// Gathers and checks each value before anything is set, so a refused preset leaves the plug-in as
// it was. Controls the preset does not mention keep their values.
bool Lv2Host::applyState(LilvState* state, std::string& error) {
  std::vector<PortValue> values;
  std::pair<Lv2Host*, std::vector<PortValue>*> ctx{this, &values};
  lilv_state_emit_port_values(state, gather, &ctx);
  std::vector<std::pair<uint32_t, float>> settings;
  for (const PortValue& pv : values) {
    auto c = std::find_if(controls_.begin(), controls_.end(),
                          [&](const Lv2ControlPort& p) { return p.symbol == pv.symbol; });
    if (c == controls_.end()) {
      error = "it sets \"" + pv.symbol + "\", which is no control input of " + uri_;
      return false;
    }
    if (!pv.number) {
      error = "its value of \"" + pv.symbol + "\" is not a number";
      return false;
    }
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    if (!(pv.value >= c->minimum && pv.value <= c->maximum)) {
      char v[96];
      std::snprintf(v, sizeof v, "its value %g of \"%s\" is outside %g to %g", double(pv.value),
                    pv.symbol.c_str(), double(c->minimum), double(c->maximum));
      error = v;
      return false;
    }
    settings.emplace_back(uint32_t(c - controls_.begin()), pv.value);
  }
  // Without a callback for port values lilv restores only the plug-in's inner state; the checked
  // port values are set below.
  lilv_state_restore(state, instance_, nullptr, nullptr, 0, features_);
  for (const auto& [control, value] : settings) {
    // Both copies have to change: this one is the host's record, the next the slot the plug-in
    // reads.
    controls_[control].value = value;
    controlValues_[controls_[control].index] = value;
  }
  return true;
}

bool Lv2Host::applyPreset(int preset, std::string& error) {
  // at() throws for a number outside the list, so the plain indexing further down is reached only
  // with a valid one.
  Node uri(lilv_new_uri(world_, presets_.at(size_t(preset)).uri.c_str()));
  LilvState* state = lilv_state_new_from_world(world_, &mapFeature_, uri);
  if (!state) {
    error = "preset " + presets_[size_t(preset)].uri + " could not be read";
    return false;
  }
  std::string why;
  const bool ok = applyState(state, why);
  // Freed whether or not the preset was accepted.
  lilv_state_free(state);
  if (!ok) error = "preset " + presets_[size_t(preset)].uri + " refused: " + why;
  return ok;
}

bool Lv2Host::applyPresetFile(const std::string& path, std::string& error) {
  // Asked first so that an unreadable file gets its own message rather than "not a preset".
  if (access(path.c_str(), R_OK) != 0) {
    error = path + ": cannot read the file";
    return false;
  }
  // A state saved by a host describes the file itself; a preset written by
  // hand or by a plug-in's build names its own URI: the first preset in it.
  LilvState* state = lilv_state_new_from_file(world_, &mapFeature_, nullptr, path.c_str());
  if (!state) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string turtle = text.str();
    // lilv takes a zero-terminated string, so a text with a zero byte inside would be cut short;
    // such a file is not tried.
    if (!turtle.empty() && turtle.find('\0') == std::string::npos)
      state = lilv_state_new_from_string(world_, &mapFeature_, turtle.c_str());
  }
  if (!state) {
    error = path + ": not a preset (no state in the file)";
    return false;
  }
  const LilvNode* target = lilv_state_get_plugin_uri(state);
  std::string why;
  bool ok = false;
  // Compared before applying, because another plug-in's preset may use the same symbols.
  if (!target || text(target) != uri_)
    why = "it is for " + (target ? text(target) : std::string("no plug-in")) + ", not " + uri_;
  else
    ok = applyState(state, why);
  lilv_state_free(state);
  if (!ok) error = path + ": preset refused: " + why;
  return ok;
}

bool Lv2Host::render(const MidiSong& song, const RenderPlan& plan, BlockSink& sink,
                     const ProgressFn& progress, RenderStats& stats, std::string& error) {
  const int block = block_;
  const size_t outs = audioOutputs_.size();
  TempoMap tempo(song, rate_);
  std::vector<uint64_t> frames(song.events.size());
  size_t most = 0;
  // Finds the largest number of events that fall in one block, to size the buffer. `first` moves
  // up to the first event of the current block, which relies on events in time order. With blocks
  // of 512, events at frames 0, 100 and 600 lie in blocks 0, 0 and 1, so `most` is 2.
  for (size_t i = 0, first = 0; i < song.events.size(); ++i) {
    frames[i] = tempo.frameAt(song.events[i].tick);
    while (frames[first] / uint64_t(block) != frames[i] / uint64_t(block)) ++first;
    most = std::max(most, i - first + 1);
  }
  // The MIDI sequence: a header, then per event its time, size and type
  // with up to 3 bytes, padded to 8.
  const size_t capacity = sizeof(LV2_Atom_Sequence) + (most + 1) * (sizeof(LV2_Atom_Event) + 8);
  // 64-bit elements give the 8-byte alignment atoms need; the extra one covers the remainder of
  // the division.
  std::vector<uint64_t> midiStore(capacity / 8 + 1);
  auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(midiStore.data());
  // Mapped once here, as map searches a list of strings.
  const LV2_URID sequenceType = map(LV2_ATOM__Sequence);
  const LV2_URID midiType = map(LV2_MIDI__MidiEvent);

  // One run of `block` samples per output, one after the other: output c starts at c * block.
  std::vector<float> outputStore(outs * size_t(block), 0.0f);
  for (size_t c = 0; c < outs; ++c)
    lilv_instance_connect_port(instance_, audioOutputs_[c], outputStore.data() + c * size_t(block));
  // Ports have to be connected before the first run. These buffers end with this call, so each
  // render connects its own.
  lilv_instance_connect_port(instance_, midiInput_, seq);
  std::vector<float> interleaved(outs * size_t(block));

  stats = RenderStats{};
  lilv_instance_activate(instance_);
  size_t next = 0;
  bool ok = true;
  for (uint64_t pos = 0; pos < plan.totalFrames; pos += uint64_t(block)) {
    // The last block is shorter when the total is no multiple of the block size: 1000 frames in
    // blocks of 512 give 512 and 488.
    const int n = int(std::min<uint64_t>(uint64_t(block), plan.totalFrames - pos));
    seq->atom.type = sequenceType;
    // Starts each block with an empty sequence. The size covers the body's unit and pad fields but
    // not the atom header before them.
    seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
    seq->body.unit = 0;
    seq->body.pad = 0;
    // Events at or past the end of the plan are not sent.
    while (next < frames.size() && frames[next] < pos + uint64_t(n)) {
      const MidiEvent& ev = song.events[next];
      if (ev.size == 0) {  // system-exclusive: not sent to an LV2 plug-in here
        ++next;
        continue;
      }
      auto* out = reinterpret_cast<LV2_Atom_Event*>(
          reinterpret_cast<uint8_t*>(&seq->body) + seq->atom.size);
      // Time counts from the start of the block: an event at frame 1100 in a block starting at
      // 1024 gets 76.
      out->time.frames = int64_t(frames[next] - pos);
      out->body.type = midiType;
      out->body.size = uint32_t(ev.size);
      std::memcpy(out + 1, ev.bytes, size_t(ev.size));
      // The next event has to start on an 8-byte border: a 16-byte header with 3 bytes makes 19,
      // padded to 24. Without the padding the plug-in would read the next event from the wrong
      // place.
      seq->atom.size += uint32_t(lv2_atom_pad_size(uint32_t(sizeof(LV2_Atom_Event)) + out->body.size));
      ++stats.eventsSent;
      ++next;
    }
    lilv_instance_run(instance_, uint32_t(n));
    for (int f = 0; f < n; ++f) {
      for (size_t c = 0; c < outs; ++c) {
        const float v = outputStore[c * size_t(block) + size_t(f)];
        // Changes from one run per output to one group per frame: with two outputs, frame 3 of the
        // right one goes to 3 * 2 + 1 = 7.
        interleaved[size_t(f) * outs + c] = v;
        // Infinite and NaN samples are flagged and kept out of the peak, but still go to the sink.
        if (!std::isfinite(v))
          stats.nonFinite = true;
        else if (std::fabs(v) > stats.peak)
          stats.peak = std::fabs(v);
      }
    }
    if (!sink.write(interleaved.data(), n, int(outs), error)) {
      ok = false;
      // Leaves the loop rather than the function, so the plug-in is still deactivated.
      break;
    }
    // Counted after the sink has taken the block, so after a failure it holds the frames
    // delivered.
    stats.frames += uint64_t(n);
    if (progress) progress(stats.frames, plan.totalFrames);
  }
  lilv_instance_deactivate(instance_);
  return ok;
}

}  // namespace twr
