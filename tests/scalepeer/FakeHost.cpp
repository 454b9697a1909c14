// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeHost.h"

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Windows.h"

// Plays the host's side for the tests. FakeHost::add makes a record for each machine and wires the
// machine to its own callbacks and to the one shared master info; the callbacks then answer from
// those records. Control changes are only logged in host.changes, while a RecordingTarget copies
// its value blocks at each Tick for later reading. Removed machines keep their record with live
// cleared, and most lookups skip them. With emptyPeers set, the peer callbacks give nothing,
// though GetMachineInfo still answers.
void FakeCallbacks::SetEventHandler(CMachine* m, BEventType e, EVENT_HANDLER_PTR h, void*) {
  if (host.emptyPeers) return;
  ++handlersSet;
  if (e == DoubleClickMachine) {
    doubleClick = h;
    doubleClickMachine = m;
  }
}

void FakeCallbacks::ControlChange(CMachine* m, int group, int track, int param, int value) {
  if (host.emptyPeers) return;
  host.changes.push_back({m, group, track, param, value});
}

void FakeCallbacks::GetMachineNames(CMachineDataOutput* out) {
  if (host.emptyPeers) return;
  for (auto& r : host.records)
    if (r->live) out->Write(r->name.c_str());
}

CMachine* FakeCallbacks::GetMachine(char const* name) {
  // The null test comes before find, whose std::string parameter cannot be built from a null
  // pointer.
  return host.emptyPeers || name == nullptr ? nullptr : host.find(name);
}

CMachineInfo const* FakeCallbacks::GetMachineInfo(CMachine* m) {
  // The hook runs before the live test, so a machine it removes is already reported as gone by
  // this same call.
  if (host.onInfoLookup) host.onInfoLookup();
  return m != nullptr && m->live ? m->info : nullptr;
}

char const* FakeCallbacks::GetMachineName(CMachine* m) {
  if (host.emptyPeers) return nullptr;
  // A dead or null machine gets an empty name, unlike the null pointer given under emptyPeers.
  return m != nullptr && m->live ? m->name.c_str() : "";
}

CWaveLevel const* FakeCallbacks::GetNearestWaveLevel(int const i, int const note) {
  return i == -1 && note == -1 ? host.hostKitObject : nullptr;
}

namespace {
int paramSize(CMachineParameter const* p) { return p->Type == pt_word ? 2 : 1; }
// Adds up the bytes of count parameters from first on. Called with the number of parameters before
// a field, it also gives that field's offset in its block.
int blockSize(CMachineInfo const& info, int first, int count) {
  int n = 0;
  for (int i = 0; i < count; ++i) n += paramSize(info.Parameters[first + i]);
  return n;
}
// Words are little-endian, so the bytes 0x34 0x12 read as 0x1234. The field's own NoValue becomes
// -1, whatever its type.
int readField(const std::vector<std::uint8_t>& block, int offset, CMachineParameter const* p) {
  int v = block[static_cast<size_t>(offset)];
  if (p->Type == pt_word) v |= block[static_cast<size_t>(offset) + 1] << 8;
  return v == p->NoValue ? -1 : v;
}
}  // namespace

RecordingTarget::RecordingTarget(CMachineInfo const& info) : info(info) {
  globals.assign(static_cast<size_t>(blockSize(info, 0, info.numGlobalParameters)), 0);
  // Room is made for maxTracks tracks, so the blocks never need to grow. For kGenericInfo that is
  // 3 tracks of 4 bytes, 12 in all.
  tracks.assign(static_cast<size_t>(
                    blockSize(info, info.numGlobalParameters, info.numTrackParameters) *
                    info.maxTracks),
                0);
  // At least one element is kept, so AttrVals points at real storage even for a machine without
  // attributes. Values start at 0, not at the attributes' defaults.
  attrs.assign(static_cast<size_t>(std::max(1, info.numAttributes)), 0);
  // These pointers look straight into the vectors, so resizing a vector later would leave its
  // pointer dangling.
  GlobalVals = globals.data();
  TrackVals = tracks.empty() ? nullptr : tracks.data();
  AttrVals = attrs.data();
}

void RecordingTarget::Tick() {
  tickedGlobals.push_back(globals);
  tickedTracks.push_back(tracks);
}

int RecordingTarget::global(size_t tick, int param) const {
  return readField(tickedGlobals.at(tick), blockSize(info, 0, param), info.Parameters[param]);
}

int RecordingTarget::track(size_t tick, int t, int param) const {
  int g = info.numGlobalParameters;
  // Skips whole tracks, then the fields before param. In kGenericInfo, track 2 and parameter 2
  // give 2 * 4 + 3 = 11, the last byte of the block.
  int offset = t * blockSize(info, g, info.numTrackParameters) + blockSize(info, g, param);
  return readField(tickedTracks.at(tick), offset, info.Parameters[g + param]);
}

FakeHost::FakeHost() {
  master.SamplesPerSec = 44100;
  master.SamplesPerTick = 5250;
  // Drops message boxes left by an earlier test, so that a test sees only its own.
  twTakeMessageBoxes();
}

FakeHost::~FakeHost() {
  // Machines go first: their bindings may point at each other's records.
  for (auto& r : records) r->live = false;
  // The records and callbacks still exist here, so a machine's destructor can call the host and
  // finds no live peer.
  owned.clear();
}

CMachine* FakeHost::add(const std::string& name, CMachineInterface* iface,
                        CMachineInfo const* info) {
  auto r = std::make_unique<CMachine>();
  r->iface = iface;
  // With recordInterface off the word stays 0, and only the host's own iface copy knows the
  // machine.
  if (recordInterface) r->words[CMachine::kInterfaceWord] = reinterpret_cast<std::uintptr_t>(iface);
  r->info = info;
  r->name = name;
  r->host = this;
  callbacks.push_back(std::make_unique<FakeCallbacks>(*this, r.get()));
  iface->pCB = callbacks.back().get();
  iface->pMasterInfo = &master;
  // Moving the unique_ptr leaves the record where it is, so the pointer already given to the
  // callbacks stays good.
  records.push_back(std::move(r));
  return records.back().get();
}

ScalePeerMachine* FakeHost::addScaler(const std::string& name,
                                      const std::vector<std::uint8_t>* data) {
  auto* m = new ScalePeerMachine;
  owned.emplace_back(m);
  // The record and callbacks must be in place before Init, which may already ask the host about
  // its own machine.
  add(name, m, &kMachineInfo);
  // An empty vector is not the same as null: Init then gets a reader that yields only zeros.
  if (data != nullptr) {
    BytesReader reader(*data);
    m->Init(&reader);
  } else {
    m->Init(nullptr);
  }
  return m;
}

RecordingTarget* FakeHost::addTarget(const std::string& name, CMachineInfo const& info) {
  auto* t = new RecordingTarget(info);
  owned.emplace_back(t);
  add(name, t, &info);
  return t;
}

// Neither the record nor the machine is freed, so pointers held by a peer stay valid and the peer
// can be tested against a dead record. An unknown name does nothing.
void FakeHost::remove(const std::string& name) {
  CMachine* m = find(name);
  if (m != nullptr) {
    m->live = false;
    m->words[CMachine::kInterfaceWord] = 0;
  }
}

CMachine* FakeHost::find(const std::string& name) const {
  for (auto& r : records)
    if (r->live && r->name == name) return r.get();
  return nullptr;
}

// Unlike find, this ignores live, so the callbacks of a removed machine can still be inspected.
FakeCallbacks* FakeHost::callbacksOf(const std::string& name) const {
  for (auto& c : callbacks)
    if (c->self->name == name) return c.get();
  return nullptr;
}

void FakeHost::tick(ScalePeerMachine& m, GlobalValues values, int posInTick) {
  // The master info is shared by all machines of the host, hence the reset to 0 after the tick.
  m.pMasterInfo->PosInTick = posInTick;
  m.gval = values;
  m.Tick();
  m.pMasterInfo->PosInTick = 0;
}

GlobalValues FakeHost::none() {
  return GlobalValues{kNoScale, kNoRoot, kNoOctave, kNoOctave, kNoValue, kNoTrack};
}

GlobalValues FakeHost::value(int v) {
  GlobalValues g = none();
  g.value = static_cast<std::uint16_t>(v);
  return g;
}

void BytesReader::Read(void* pbuf, int const numbytes) {
  if (pbuf == nullptr || numbytes <= 0) return;
  size_t n = static_cast<size_t>(numbytes);
  // Past the end only zeros are delivered: with 2 bytes left, a read of 4 copies 2, clears 2 and
  // leaves pos at the end.
  size_t have = std::min(n, data.size() - pos);
  if (have > 0) std::memcpy(pbuf, data.data() + pos, have);
  std::memset(static_cast<char*>(pbuf) + have, 0, n - have);
  pos += have;
}

std::vector<std::uint8_t> saveOf(CMachineInterface& m) {
  BytesWriter w;
  m.Save(&w);
  return w.data;
}

namespace {
CMachineParameter const pByte = {pt_byte, "Level", "Level", 0, 254, 255, MPF_STATE, 0};
CMachineParameter const pNoteA = {pt_note, "Base", "Base", 1, 156, 0, 0, 0};
CMachineParameter const pNoteB = {pt_note, "Alt", "Alt", 1, 156, 0, 0, 0};
CMachineParameter const pTrackNote = {pt_note, "Note", "Note", 1, 255, 0, 0, 0};
CMachineParameter const pTrackWord = {pt_word, "Length", "Length", 0, 65534, 65535, 0, 0};
CMachineParameter const pTrackByte = {pt_byte, "Velocity", "Velocity", 0, 127, 255, 0, 0};
// Globals come first and track parameters after them, so track parameter 0 is entry 3 here.
CMachineParameter const* genericParams[] = {&pByte,      &pNoteA,     &pNoteB,
                                            &pTrackNote, &pTrackWord, &pTrackByte};
CMachineAttribute const aDepth = {"Depth", 0, 1000, 10};
CMachineAttribute const aSpeed = {"Speed", 1, 16, 4};
CMachineAttribute const* genericAttrs[] = {&aDepth, &aSpeed};

CMachineParameter const pChordNote = {pt_note, "Note", "Note", 1, 255, 0, 0, 0};
// The range 0 to 52 covers the rows of the chord table, with 255 as no value.
CMachineParameter const pChordType = {pt_byte, "Chord", "Chord", 0, 52, 255, 0, 1};
CMachineParameter const* chordParams[] = {&pChordNote, &pChordType};

CMachineParameter const* noTrackParams[] = {&pNoteA};
}  // namespace

CMachineInfo const kGenericInfo = {MT_GENERATOR, MI_VERSION, 0, 1, 3, 3, 3, genericParams,
                                   2, genericAttrs, "Test Synth", "Synth", "tests", nullptr,
                                   nullptr};
CMachineInfo const kChordInfo = {MT_GENERATOR, MI_VERSION, 0, 1, 4, 0, 2, chordParams,
                                 0, nullptr, "Quorix Triadlink", "Triadlink", "tests",
                                 nullptr, nullptr};
CMachineInfo const kNoTracksInfo = {MT_GENERATOR, MI_VERSION, 0, 0, 0, 1, 0, noTrackParams,
                                    0, nullptr, "Test Mono", "Mono", "tests", nullptr, nullptr};

ProgramDir::ProgramDir(const std::string& scaleText, bool withFile) {
#if defined(_WIN32)
  for (int n = 0;; ++n) {
    path = (std::filesystem::temp_directory_path() /
            ("tonalink-test-" + std::to_string(_getpid()) + "-" + std::to_string(n)))
               .string();
    // create_directory returns true only if it made the folder, so one that already exists is
    // passed over and the next number is tried.
    if (std::filesystem::create_directory(path)) break;
  }
#else
  // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array.
  char pattern[] = "/tmp/tonalink-test-XXXXXX";
  path = mkdtemp(pattern);
#endif
  std::filesystem::create_directories(path + "/gear/generators");
  if (withFile) {
    // Binary mode keeps the line ends exactly as the test wrote them.
    std::ofstream f(scaleFile(), std::ios::binary);
    f << scaleText;
  }
  twSetHostProgramDir(path);
}

ProgramDir::~ProgramDir() {
  twSetHostProgramDir("");
  // The error_code form of remove_all reports a failed delete without throwing out of the
  // destructor.
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}
