// SPDX-License-Identifier: GPL-3.0-or-later
// The LV2 build through lilv, as an LV2 host drives it: state saved,
// changed and restored (in memory and through a Turtle file), bad state
// refused without a change, preset files checked before they are applied,
// and out-of-range control values held exactly as the VST 2.x build holds
// them (one table of cases rendered through both formats).
#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "../hosts/ToolRunner.h"
#include "../plugin/MtsDump.h"
#include "Lv2Host.h"
#include "PluginHost.h"
#include "Renderer.h"
#include "Sha256.h"

namespace {

using twr::Lv2Host;

constexpr const char* kUri = "http://tanglewire-audio.example/plugins/tanglewire";
constexpr const char* kBankKey = "http://tanglewire-audio.example/plugins/tanglewire#bank";
constexpr const char* kProgramKey =
    "http://tanglewire-audio.example/plugins/tanglewire#currentProgram";
constexpr size_t kBankSize = 5632, kRecordSize = 176;

class HashSink : public twr::BlockSink {
 public:
  twr::Sha256 sha;
  bool write(const float* interleaved, int frames, int channels, std::string&) override {
    sha.update(reinterpret_cast<const uint8_t*>(interleaved),
               size_t(frames) * size_t(channels) * sizeof(float));
    return true;
  }
};

// One note of a second at 120 bpm, 480 ticks a quarter.
twr::MidiSong oneNote() {
  twr::MidiSong song;
  song.ticksPerQuarter = 480;
  twr::MidiEvent on, off;
  on.tick = 10;
  on.bytes[0] = 0x90, on.bytes[1] = 60, on.bytes[2] = 100, on.size = 3;
  off.tick = 960;
  off.bytes[0] = 0x80, off.bytes[1] = 60, off.bytes[2] = 0, off.size = 3;
  song.events = {on, off};
  song.endTick = 960;
  return song;
}

// The properties the plug-in stores, read through its state interface.
struct Stored {
  std::map<uint32_t, std::pair<std::vector<uint8_t>, uint32_t>> values;  // key -> bytes, type
};

LV2_State_Status storeInto(LV2_State_Handle h, uint32_t key, const void* value, size_t size,
                           uint32_t type, uint32_t) {
  auto* s = static_cast<Stored*>(h);
  const auto* bytes = static_cast<const uint8_t*>(value);
  s->values[key] = {std::vector<uint8_t>(bytes, bytes + size), type};
  return LV2_STATE_SUCCESS;
}

const void* retrieveFrom(LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type,
                         uint32_t* flags) {
  auto* s = static_cast<Stored*>(h);
  auto it = s->values.find(key);
  if (it == s->values.end()) return nullptr;
  *size = it->second.first.size();
  *type = it->second.second;
  *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
  return it->second.first.data();
}

class Lv2Plugin : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(host.load(kUri, TW_LV2_BUNDLE, 44100, 64, error)) << error;
    state = static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(host.instance(), LV2_STATE__interface));
    ASSERT_NE(state, nullptr);
    lilv_instance_activate(host.instance());
  }
  void TearDown() override {
    if (host.instance()) lilv_instance_deactivate(host.instance());
  }

  int control(const std::string& symbol) {
    int c = -1;
    std::string error;
    EXPECT_TRUE(host.findControl(symbol, c, error)) << error;
    return c;
  }
  // One cycle, so the plug-in takes the control ports.
  void runCycle(uint32_t frames = 64) {
    static float out[2][64];
    static uint64_t midi[4] = {};
    auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(midi);
    seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
    seq->atom.type = host.map(LV2_ATOM__Sequence);
    lilv_instance_connect_port(host.instance(), 38, seq);
    lilv_instance_connect_port(host.instance(), 39, out[0]);
    lilv_instance_connect_port(host.instance(), 40, out[1]);
    lilv_instance_run(host.instance(), frames);
  }
  Stored save() {
    Stored s;
    EXPECT_EQ(state->save(lilv_instance_get_handle(host.instance()), storeInto, &s, 0, nullptr),
              LV2_STATE_SUCCESS);
    return s;
  }
  LV2_State_Status restore(Stored& s) {
    return state->restore(lilv_instance_get_handle(host.instance()), retrieveFrom, &s, 0, nullptr);
  }
  std::vector<uint8_t>& bank(Stored& s) { return s.values[host.map(kBankKey)].first; }
  float recordValue(Stored& s, int program, int param) {
    float v;
    std::memcpy(&v, bank(s).data() + size_t(program) * kRecordSize + size_t(param) * 4, 4);
    return v;
  }
  std::string recordName(Stored& s, int program) {
    return reinterpret_cast<const char*>(bank(s).data() + size_t(program) * kRecordSize + 152);
  }

  Lv2Host host;
  const LV2_State_Interface* state = nullptr;
};

// lilv's port-value callbacks for the host's control ports.
const void* portValue(const char* symbol, void* user, uint32_t* size, uint32_t* type) {
  auto* host = static_cast<Lv2Host*>(user);
  for (auto& c : host->controls()) {
    if (c.symbol == symbol) {
      *size = sizeof(float);
      *type = host->map(LV2_ATOM__Float);
      return &c.value;
    }
  }
  return nullptr;
}

void setPort(const char* symbol, void* user, const void* value, uint32_t size, uint32_t) {
  auto* host = static_cast<Lv2Host*>(user);
  for (size_t i = 0; i < host->controls().size(); ++i) {
    if (host->controls()[i].symbol == symbol && size == sizeof(float)) {
      float v;
      std::memcpy(&v, value, sizeof v);
      host->setControl(int(i), v);
    }
  }
}

TEST_F(Lv2Plugin, StateHoldsTheBankAndTheCurrentProgram) {
  Stored s = save();
  ASSERT_EQ(bank(s).size(), kBankSize);
  EXPECT_EQ(s.values[host.map(kBankKey)].second, host.map(LV2_ATOM__Chunk));
  ASSERT_EQ(s.values[host.map(kProgramKey)].first.size(), 4u);
  EXPECT_EQ(s.values[host.map(kProgramKey)].second, host.map(LV2_ATOM__Int));
  EXPECT_EQ(recordName(s, 0), "pneumatic wire");
  EXPECT_EQ(recordName(s, 7), "rubbarb");
  EXPECT_EQ(recordName(s, 8), "Init");
  EXPECT_EQ(recordName(s, 31), "Init");
}

// Save, change, restore through lilv: in memory, and through a state
// bundle written as Turtle and read back.
TEST_F(Lv2Plugin, SaveChangeRestoreGivesTheSavedProgramsBack) {
  LV2_URID_Map* map = const_cast<LV2_URID_Map*>(
      static_cast<const LV2_URID_Map*>(host.features()[0]->data));
  LV2_URID_Unmap* unmap = const_cast<LV2_URID_Unmap*>(
      static_cast<const LV2_URID_Unmap*>(host.features()[1]->data));
  const int volume = control("volume");
  host.setControl(volume, 0.5f);
  runCycle();
  LilvState* saved = lilv_state_new_from_instance(host.plugin(), host.instance(), map, nullptr,
                                                  nullptr, nullptr, nullptr, portValue, &host, 0,
                                                  host.features());
  ASSERT_NE(saved, nullptr);
  const Stored expected = save();
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tw-lv2-state-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  ASSERT_EQ(lilv_state_save(host.world(), map, unmap, saved, nullptr, dir.c_str(), "state.ttl"), 0);
  LilvState* fromFile =
      lilv_state_new_from_file(host.world(), map, nullptr, (dir / "state.ttl").c_str());
  ASSERT_NE(fromFile, nullptr);

  for (LilvState* source : {saved, fromFile}) {
    host.setControl(volume, 0.7f);  // an edit of the current program
    runCycle();
    Stored changed = save();
    EXPECT_EQ(recordValue(changed, 0, 35), 0.7f);
    lilv_state_restore(source, host.instance(), setPort, &host, 0, host.features());
    runCycle();
    EXPECT_EQ(host.controls()[size_t(volume)].value, 0.5f);
    Stored back = save();
    EXPECT_EQ(recordValue(back, 0, 35), 0.5f);
    EXPECT_EQ(back.values, expected.values);
  }
  lilv_state_free(fromFile);
  lilv_state_free(saved);
  std::filesystem::remove_all(dir);
}

// A bank with an edited record and another current program comes back
// whole, and that program is the one in force.
TEST_F(Lv2Plugin, RestoreSelectsTheStoredCurrentProgram) {
  Stored s = save();
  std::memcpy(bank(s).data() + 3 * kRecordSize + 152, "edited\0", 7);
  const float quiet = 0.25f;
  std::memcpy(bank(s).data() + 3 * kRecordSize + 35 * 4, &quiet, 4);
  const int32_t three = 3;
  std::memcpy(s.values[host.map(kProgramKey)].first.data(), &three, 4);
  ASSERT_EQ(restore(s), LV2_STATE_SUCCESS);
  Stored back = save();
  // Selecting program 3 stores its body types on their grid, as the VST 2.x
  // build does; every other record and value comes back as given.
  for (int p = 0; p < 32; ++p)
    for (int i = 0; i < 38; ++i)
      if (p != 3 || (i != 25 && i != 26)) {
        EXPECT_EQ(recordValue(back, p, i), recordValue(s, p, i));
      }
  EXPECT_EQ(recordValue(back, 3, 35), quiet);
  int32_t current = -1;
  std::memcpy(&current, back.values[host.map(kProgramKey)].first.data(), 4);
  EXPECT_EQ(current, 3);
  EXPECT_EQ(recordName(back, 3), "edited");
}

// A save beside the audio thread sees the current program of one instant:
// each cycle sets every port to one value, so every saved record must hold
// one value throughout (body types aside: they are stored on their grid).
TEST_F(Lv2Plugin, SaveBesideRunSeesOneInstant) {
  for (size_t i = 0; i < host.controls().size(); ++i) host.setControl(int(i), 0.5f);
  runCycle();
  std::atomic<bool> done{false};
  std::thread audio([&] {
    for (int k = 0; k < 20000; ++k) {
      for (size_t i = 0; i < host.controls().size(); ++i)
        host.setControl(int(i), float(k % 97) / 97.0f);
      runCycle(k % 16 == 0 ? 16 : 0);  // mostly edits, so a save often meets one
    }
    done = true;
  });
  int saves = 0, mixed = 0;
  while (!done) {
    Stored s = save();
    ++saves;
    const float first = recordValue(s, 0, 0);
    for (int i = 1; i < 38; ++i)
      if (i != 25 && i != 26 && recordValue(s, 0, i) != first) ++mixed;
  }
  audio.join();
  EXPECT_GT(saves, 0);
  EXPECT_EQ(mixed, 0);
}

TEST_F(Lv2Plugin, BadStateIsRefusedAndChangesNothing) {
  host.setControl(control("volume"), 0.5f);
  runCycle();
  const Stored before = save();
  struct Case {
    const char* what;
    void (*spoil)(Stored&, Lv2Host&);
  };
  const Case cases[] = {
      {"bank one byte short",
       [](Stored& s, Lv2Host& h) { s.values[h.map(kBankKey)].first.pop_back(); }},
      {"bank one byte long",
       [](Stored& s, Lv2Host& h) { s.values[h.map(kBankKey)].first.push_back(0); }},
      {"bank of one program",
       [](Stored& s, Lv2Host& h) { s.values[h.map(kBankKey)].first.resize(kRecordSize); }},
      {"bank as another type",
       [](Stored& s, Lv2Host& h) { s.values[h.map(kBankKey)].second = h.map(LV2_ATOM__String); }},
      {"no bank", [](Stored& s, Lv2Host& h) { s.values.erase(h.map(kBankKey)); }},
      {"no program", [](Stored& s, Lv2Host& h) { s.values.erase(h.map(kProgramKey)); }},
      {"program 32",
       [](Stored& s, Lv2Host& h) {
         const int32_t p = 32;
         std::memcpy(s.values[h.map(kProgramKey)].first.data(), &p, 4);
       }},
      {"program -1",
       [](Stored& s, Lv2Host& h) {
         const int32_t p = -1;
         std::memcpy(s.values[h.map(kProgramKey)].first.data(), &p, 4);
       }},
      {"program as a float",
       [](Stored& s, Lv2Host& h) { s.values[h.map(kProgramKey)].second = h.map(LV2_ATOM__Float); }},
      {"program of 8 bytes",
       [](Stored& s, Lv2Host& h) { s.values[h.map(kProgramKey)].first.resize(8); }},
  };
  for (const Case& c : cases) {
    Stored spoiled = save();
    // Every spoiled state also carries another bank, so a partial take shows.
    std::memset(bank(spoiled).data() + 152, 'x', 10);
    c.spoil(spoiled, host);
    EXPECT_NE(restore(spoiled), LV2_STATE_SUCCESS) << c.what;
    Stored after = save();
    EXPECT_EQ(after.values, before.values) << c.what;
  }
}

// Preset files: a good one is the factory program it copies; one naming an
// unknown port, or with a value outside the port's range, or another
// plug-in's, is refused before any port changes.
TEST_F(Lv2Plugin, PresetFilesAreCheckedBeforeAnyPortChanges) {
  const std::string bundle = TW_LV2_BUNDLE;
  std::ifstream in(bundle + "/presets/4-inner-vibration.ttl");
  std::stringstream text;
  text << in.rdbuf();
  const std::string good = text.str();
  ASSERT_NE(good.find("\"volume\""), std::string::npos);
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tw-lv2-presets-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  auto write = [&](const std::string& name, const std::string& body) {
    std::ofstream((dir / name).string()) << body;
    return (dir / name).string();
  };
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  // The preset with another volume value (the text after the symbol).
  const std::string volumeAt = "\"volume\" ; pset:value ";
  auto volume = [&](const std::string& value) {
    std::string s = good;
    const size_t at = s.find(volumeAt) + volumeAt.size();
    s.replace(at, s.find(' ', at) - at, value);
    return s;
  };
  std::string error;
  ASSERT_TRUE(host.applyPresetFile(write("good.ttl", good), error)) << error;
  EXPECT_FLOAT_EQ(host.controls()[size_t(control("volume"))].value, 0.9f);
  for (auto& c : host.controls()) host.setControl(int(&c - &host.controls()[0]), c.defaultValue);

  const std::vector<std::pair<std::string, std::string>> bad = {
      {"unknown.ttl", replaced("\"volume\"", "\"loudness\"")},
      {"range.ttl", volume("1.5")},
      {"negative.ttl", volume("-0.1")},
      {"text.ttl", volume("\"loud\"")},
      {"other.ttl", replaced("lv2:appliesTo <" + std::string(kUri) + ">",
                             "lv2:appliesTo <http://other.example/plugin>")},
  };
  std::vector<float> before;
  for (auto& c : host.controls()) before.push_back(c.value);
  for (const auto& [name, body] : bad) {
    error.clear();
    EXPECT_FALSE(host.applyPresetFile(write(name, body), error)) << name;
    EXPECT_NE(error.find("refused"), std::string::npos) << name << ": " << error;
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(host.controls()[i].value, before[i]) << name;
  }
  EXPECT_FALSE(host.applyPresetFile((dir / "missing.ttl").string(), error));

  // The render tool answers a refused preset file as bad input, and a good
  // one renders as the factory program it copies.
  const std::vector<std::pair<std::string, std::string>> env = {{"LV2_PATH", TW_LV2_DIR}};
  twtest::ToolResult r = twtest::runTool(
      TW_RENDER_TOOL, {"--lv2", kUri, "--preset", (dir / "unknown.ttl").string(), "--info"}, env);
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_NE(r.err.find("\"loudness\", which is no control input"), std::string::npos) << r.err;
  r = twtest::runTool(TW_RENDER_TOOL, {"--lv2", kUri, "--param", "volume=1.5", "--info"}, env);
  EXPECT_EQ(r.exitCode, 2) << r.err;
  r = twtest::runTool(TW_RENDER_TOOL, {"--lv2", kUri, "--param", "loudness=0.5", "--info"}, env);
  EXPECT_EQ(r.exitCode, 2) << r.err;
  const std::string out = (dir / "good.wav").string();
  r = twtest::runTool(TW_RENDER_TOOL,
                      {"--lv2", kUri, "--preset", (dir / "good.ttl").string(), TW_GOLDEN_PHRASE,
                       "-o", out, "--block", "64", "--tail", "1", "--sha256", "--quiet"},
                      env);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string golden = twtest::slurp(TW_GOLDEN_DIR "/program-4.sha256").substr(0, 64);
  EXPECT_EQ(r.out, "sha256 " + golden + "\n");
  std::filesystem::remove_all(dir);
}

// Control values outside 0 to 1 (and values that are no number) are held
// as the VST 2.x build holds the same parameter values: both formats render
// the same bits.
TEST(Lv2AndVst, OutOfRangeValuesAreHeldAlike) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<std::pair<int, float>> cases = {
      {36, 7.0f},   // polyphony: voices held to 8
      {36, -3.0f},  // and to 1
      {20, 40.0f},  // body order held to 30 taps
      {20, -1.0f},
      {35, 1.5f},   // volume stored as given
      {0, nan},     // brightness: ignored
      {25, inf},    // body type: ignored
      {25, 3e38f},  // grid step overflows: ignored
  };
  // One instance of each format plays every case in turn, each value set
  // and then put back to its default, so both formats' random sources run
  // alike whether or not a module stays loaded between instances.
  const twr::MidiSong song = oneNote();
  const twr::RenderPlan plan = twr::planRender(song, 44100, 0.2);
  std::string error;
  twr::PluginHost vst;
  ASSERT_TRUE(vst.load(TW_VST_PLUGIN, 44100, 64, error)) << error;
  Lv2Host lv2;
  ASSERT_TRUE(lv2.load(kUri, TW_LV2_BUNDLE, 44100, 64, error)) << error;
  for (const auto& [param, value] : cases) {
    vst.setParameter(param, value);
    HashSink vstSink;
    twr::RenderStats stats;
    ASSERT_TRUE(twr::renderSong(vst, song, plan, vstSink, nullptr, stats, error)) << error;
    lv2.setControl(param, value);
    HashSink lv2Sink;
    ASSERT_TRUE(lv2.render(song, plan, lv2Sink, nullptr, stats, error)) << error;
    EXPECT_EQ(lv2Sink.sha.hexDigest(), vstSink.sha.hexDigest())
        << "parameter " << param << " = " << value;
    EXPECT_GT(stats.peak, 0.0f);
    const float initial = lv2.controls()[size_t(param)].defaultValue;
    vst.setParameter(param, initial);
    lv2.setControl(param, initial);
  }
}

}  // namespace

// The musician's settings through LV2: the pedal switched by a patch:Set
// message and a MIDI Tuning Standard dump on the MIDI input go into the
// state as the settings block, and come back in a new instance; a state
// without the block has them off.
TEST_F(Lv2Plugin, MusicianSettingsTravelWithTheState) {
  const char* kMusicianKey = "http://tanglewire-audio.example/plugins/tanglewire#musician";
  Stored plain = save();
  EXPECT_EQ(plain.values.count(host.map(kMusicianKey)), 0u);  // everything off: as before

  LV2_URID_Map* map = const_cast<LV2_URID_Map*>(
      static_cast<const LV2_URID_Map*>(host.features()[0]->data));
  LV2_Atom_Forge forge;
  lv2_atom_forge_init(&forge, map);
  static uint64_t buffer[512];
  lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(buffer), sizeof buffer);
  LV2_Atom_Forge_Frame seqFrame, objFrame;
  lv2_atom_forge_sequence_head(&forge, &seqFrame, 0);
  lv2_atom_forge_frame_time(&forge, 0);
  lv2_atom_forge_object(&forge, &objFrame, 0, host.map(LV2_PATCH__Set));
  lv2_atom_forge_key(&forge, host.map(LV2_PATCH__property));
  lv2_atom_forge_urid(&forge, host.map("http://tanglewire-audio.example/plugins/tanglewire#sustainPedal"));
  lv2_atom_forge_key(&forge, host.map(LV2_PATCH__value));
  lv2_atom_forge_bool(&forge, true);
  lv2_atom_forge_pop(&forge, &objFrame);
  // A bulk dump: every key a quarter tone up.
  const std::vector<uint8_t> dump = mtsBulkDump("LV2 quarter up  ", 0.5);
  lv2_atom_forge_frame_time(&forge, 0);
  lv2_atom_forge_atom(&forge, uint32_t(dump.size()), host.map(LV2_MIDI__MidiEvent));
  lv2_atom_forge_write(&forge, dump.data(), uint32_t(dump.size()));
  lv2_atom_forge_pop(&forge, &seqFrame);
  static float out[2][64];
  lilv_instance_connect_port(host.instance(), 38, buffer);
  lilv_instance_connect_port(host.instance(), 39, out[0]);
  lilv_instance_connect_port(host.instance(), 40, out[1]);
  lilv_instance_run(host.instance(), 64);

  Stored withSettings = save();
  ASSERT_EQ(withSettings.values.count(host.map(kMusicianKey)), 1u);
  const auto& block = withSettings.values[host.map(kMusicianKey)];
  EXPECT_EQ(block.second, host.map(LV2_ATOM__Chunk));
  ASSERT_GT(block.first.size(), 12u);
  EXPECT_EQ(std::string(block.first.begin(), block.first.begin() + 4), "TWMU");
  const std::string bytes(block.first.begin(), block.first.end());
  EXPECT_NE(bytes.find("LV2 quarter up"), std::string::npos);

  // A new instance restores them, and saves the same block again.
  Lv2Host other;
  std::string error;
  ASSERT_TRUE(other.load(kUri, TW_LV2_BUNDLE, 44100, 64, error)) << error;
  const auto* otherState = static_cast<const LV2_State_Interface*>(
      lilv_instance_get_extension_data(other.instance(), LV2_STATE__interface));
  ASSERT_NE(otherState, nullptr);
  // The keys are the same URIDs in both hosts' maps only by name: re-key.
  Stored moved;
  for (const auto& [key, value] : withSettings.values)
    moved.values[other.map(host.unmap(key))] = {value.first, other.map(host.unmap(value.second))};
  ASSERT_EQ(otherState->restore(lilv_instance_get_handle(other.instance()), retrieveFrom, &moved, 0,
                                nullptr),
            LV2_STATE_SUCCESS);
  Stored again;
  ASSERT_EQ(otherState->save(lilv_instance_get_handle(other.instance()), storeInto, &again, 0, nullptr),
            LV2_STATE_SUCCESS);
  ASSERT_EQ(again.values.count(other.map(kMusicianKey)), 1u);
  EXPECT_EQ(again.values[other.map(kMusicianKey)].first, block.first);

  // The state without the block switches them off.
  ASSERT_EQ(restore(plain), LV2_STATE_SUCCESS);
  EXPECT_EQ(save().values.count(host.map(kMusicianKey)), 0u);
}
