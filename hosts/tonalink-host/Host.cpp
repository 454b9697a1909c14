// SPDX-License-Identifier: GPL-3.0-or-later
#include "Host.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "ModuleLoader.h"
#include "QuietCallbacks.h"
#include "Windows.h"

// The callbacks one machine gets: the whole table of the hosts. This host
// has no waves, patterns, sequences, audio devices or inputs, and answers
// those calls with nothing (TwQuietCallbacks); an aux buffer it has.
class HostCallbacks final : public TwQuietCallbacks {
public:
  // The machine record owns this object through its callbacks field, so self stays valid for as
  // long as the object lives.
  HostCallbacks(Host& host, CMachine* self) : host(host), self(self) {}

  void MessageBox(char const* txt) override {
    MessageBoxA(nullptr, txt != nullptr ? txt : "", self->name.c_str(), MB_OK);
  }
  // The buffer belongs to this one machine and holds left and right samples for a full block. It
  // keeps its contents between calls until ClearAuxBuffer is called.
  float* GetAuxBuffer() override { return aux; }
  void ClearAuxBuffer() override { std::fill(std::begin(aux), std::end(aux), 0.0f); }
  void SetMachineInterfaceEx(CMachineInterfaceEx* pex) override { self->ex = pex; }
  CMachine* GetThisMachine() override { return self; }
  void ControlChange(CMachine* pmac, int group, int track, int param, int value) override {
    host.controlChange(self, pmac, group, track, param, value);
  }
  void SetEventHandler(CMachine* pmac, BEventType event, EVENT_HANDLER_PTR handler,
                       void* param) override {
    // Other events are dropped without notice. A machine has room for one double-click handler, so
    // a later registration replaces the earlier one.
    if (event != DoubleClickMachine || !host.isLive(pmac)) return;
    pmac->doubleClick = handler;
    pmac->doubleClickParam = param;
  }
  void GetMachineNames(CMachineDataOutput* pout) override {
    if (pout == nullptr) return;
    for (CMachine* m : host.machines()) pout->Write(m->name.c_str());
  }
  CMachine* GetMachine(char const* name) override {
    return name != nullptr ? host.find(name) : nullptr;
  }
  // A machine may ask about another that has since been removed. The isLive test comes before pmac
  // is touched, so such a question gets null, and GetMachineName below gives an empty string.
  CMachineInfo const* GetMachineInfo(CMachine* pmac) override {
    return host.isLive(pmac) ? pmac->info : nullptr;
  }
  char const* GetMachineName(CMachine* pmac) override {
    return host.isLive(pmac) ? pmac->name.c_str() : "";
  }

private:
  Host& host;
  CMachine* self;
  float aux[2 * MAX_BUFFER_LENGTH] = {};
};

namespace {

// As a host's reader: what there is, then zeros (it cannot report a short
// read).
class VectorReader final : public CMachineDataInput {
public:
  // Keeps a reference, not a copy: the vector must outlive the reader and must not change while it
  // is read.
  explicit VectorReader(const std::vector<std::uint8_t>& data) : data(data) {}
  void Read(void* pbuf, int const numbytes) override {
    if (pbuf == nullptr || numbytes <= 0) return;
    size_t n = static_cast<size_t>(numbytes);
    // pos never passes the end of the data, so the subtraction cannot wrap. With 3 bytes left, a
    // read of 8 copies 3, zeroes the other 5 and leaves pos at the end.
    size_t have = std::min(n, data.size() - pos);
    if (have > 0) std::memcpy(pbuf, data.data() + pos, have);
    if (have < n) std::memset(static_cast<char*>(pbuf) + have, 0, n - have);
    pos += have;
  }

private:
  const std::vector<std::uint8_t>& data;
  size_t pos = 0;
};

class VectorWriter final : public CMachineDataOutput {
public:
  void Write(void* pbuf, int const numbytes) override {
    if (pbuf == nullptr || numbytes <= 0) return;
    auto p = static_cast<const std::uint8_t*>(pbuf);
    data.insert(data.end(), p, p + numbytes);
  }
  std::vector<std::uint8_t> data;
};

// Words take two bytes and every other parameter type takes one. The block sizes and offsets below
// all rest on this.
int paramSize(CMachineParameter const* p) { return p->Type == pt_word ? 2 : 1; }

// Low byte first: 0x1234 is stored as 0x34, 0x12. The caller must leave room for paramSize bytes
// at this address.
void putValue(std::uint8_t* at, CMachineParameter const* p, int value) {
  at[0] = static_cast<std::uint8_t>(value & 0xFF);
  if (p->Type == pt_word) at[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// Exactly eight characters with no closing zero, so it must be compared by length and not as a C
// string.
constexpr char kSongMagic[8] = {'T', 'L', 'S', 'O', 'N', 'G', '0', '1'};

// Writes the lowest byte first whatever the byte order of the computer, as SongReader::u32
// expects: 1 becomes 01 00 00 00.
void putU32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
}
void putStr(std::vector<std::uint8_t>& v, const std::string& s) {
  putU32(v, static_cast<std::uint32_t>(s.size()));
  v.insert(v.end(), s.begin(), s.end());
}

// Reads what putU32 and putStr wrote. Once ok turns false nothing here sets it back, so a caller
// can read several fields and test it once before using them.
struct SongReader {
  const std::vector<std::uint8_t>& d;
  size_t pos = 0;
  bool ok = true;
  std::uint32_t u32() {
    // Too few bytes left: marks the failure, returns 0 and leaves pos where it was.
    if (d.size() - pos < 4) return ok = false, 0;
    std::uint32_t x = 0;
    for (int i = 0; i < 4; ++i) x |= static_cast<std::uint32_t>(d[pos + i]) << (8 * i);
    pos += 4;
    return x;
  }
  std::vector<std::uint8_t> bytes(std::uint32_t n) {
    // The length comes from the file, so it is checked against what remains before memory is
    // reserved for it.
    if (!ok || d.size() - pos < n) return ok = false, std::vector<std::uint8_t>{};
    std::vector<std::uint8_t> out(d.begin() + pos, d.begin() + pos + n);
    pos += n;
    return out;
  }
  std::string str() {
    std::vector<std::uint8_t> b = bytes(u32());
    return std::string(b.begin(), b.end());
  }
};

}  // namespace

Host::Host(std::ostream& out, HostOptions options) : out_(out), options_(std::move(options)) {
  master_.BeatsPerMin = 126;
  master_.TicksPerBeat = 4;
  master_.SamplesPerSec = 44100;
  // Comes to 5250 samples a tick, with no remainder, at 8.4 ticks a second. The tempo figures
  // depend on one another and have to be changed together.
  master_.SamplesPerTick = 44100 * 60 / (126 * 4);
  master_.PosInTick = 0;
  master_.TicksPerSec = 126.0f * 4.0f / 60.0f;
  addBuiltinTypes(types_);
}

// Machines go first, because the code that destroys a library machine lies in the module that is
// closed next.
Host::~Host() {
  clearSong();
  if (library_ != nullptr) closeModule(library_);
}

// Loads the library once; later calls return at once. Each failure leaves library_ null, so the
// next call tries again from the start, and the type is listed only after the checks have passed.
bool Host::loadLibrary(std::string& error) {
  if (library_ != nullptr) return true;
  std::string why;
  library_ = loadModule(options_.modulePath, why);
  if (library_ == nullptr) {
    error = "cannot load machine library " + options_.modulePath + ": " + why;
    return false;
  }
  auto getInfo = reinterpret_cast<GetInfoFunc>(moduleSymbol(library_, "GetInfo"));
  createMachine_ = reinterpret_cast<CreateMachineFunc>(moduleSymbol(library_, "CreateMachine"));
  if (getInfo == nullptr || createMachine_ == nullptr) {
    error = "machine library " + options_.modulePath + " lacks GetInfo or CreateMachine";
    closeModule(library_);
    library_ = nullptr;
    return false;
  }
  libraryInfo_ = getInfo();
  if (libraryInfo_ == nullptr || libraryInfo_->Version != MI_VERSION) {
    error = "machine library " + options_.modulePath + " is not an interface version 15 machine";
    closeModule(library_);
    library_ = nullptr;
    return false;
  }
  MachineType t;
  t.name = "tonalink";
  // This description lies inside the library, so the type entry is usable only while the module
  // stays open.
  t.info = libraryInfo_;
  t.fromLibrary = true;
  types_.push_back(t);
  return true;
}

std::vector<std::string> Host::typeNames() const {
  std::vector<std::string> names;
  for (const MachineType& t : types_) names.push_back(t.name);
  return names;
}

// The result points into types_, so adding a type may invalidate it.
MachineType const* Host::findType(const std::string& name) const {
  for (const MachineType& t : types_)
    if (t.name == name) return &t;
  return nullptr;
}

// Size in bytes of the packed block that holds one value for each global parameter: a word and two
// bytes make 4.
int Host::globalBlockSize(CMachineInfo const* info) {
  int n = 0;
  for (int i = 0; i < info->numGlobalParameters; ++i) n += paramSize(info->Parameters[i]);
  return n;
}

// Parameters lists the globals first and the track parameters after them, hence the offset. The
// result is the size of one track's row.
int Host::trackSize(CMachineInfo const* info) {
  int n = 0;
  for (int i = 0; i < info->numTrackParameters; ++i)
    n += paramSize(info->Parameters[info->numGlobalParameters + i]);
  return n;
}

// Fills both blocks with each parameter's NoValue, which says that nothing was sent for it. The
// track block has a row for every track the machine can have, so setTrack can write to any valid
// track without resizing.
void Host::resetPending(CMachine* m) {
  CMachineInfo const* info = m->info;
  m->pendingGlobals.assign(static_cast<size_t>(globalBlockSize(info)), 0);
  m->pendingTracks.assign(static_cast<size_t>(trackSize(info) * info->maxTracks), 0);
  size_t at = 0;
  for (int i = 0; i < info->numGlobalParameters; ++i) {
    putValue(&m->pendingGlobals[at], info->Parameters[i], info->Parameters[i]->NoValue);
    at += static_cast<size_t>(paramSize(info->Parameters[i]));
  }
  at = 0;
  for (int t = 0; t < info->maxTracks; ++t) {
    for (int i = 0; i < info->numTrackParameters; ++i) {
      CMachineParameter const* p = info->Parameters[info->numGlobalParameters + i];
      putValue(&m->pendingTracks[at], p, p->NoValue);
      at += static_cast<size_t>(paramSize(p));
    }
  }
}

// Builds the record, has the interface made, enters the machine in the song and then starts it up:
// Init, attributes, track count. A null return leaves the song as it was and the reason in error.
CMachine* Host::create(const std::string& type, const std::string& name,
                       const std::vector<std::uint8_t>* data, std::string& error,
                       const std::vector<int>* attributes) {
  // Names must be unique, since find returns the first match and both remove and the callbacks
  // look machines up by name.
  if (name.empty() || find(name) != nullptr) {
    error = name.empty() ? "a machine needs a name" : "there is already a machine named " + name;
    return nullptr;
  }
  // This has to come before findType: loading adds the type being asked for, and growing types_
  // could move the entries.
  if (type == "tonalink" && !loadLibrary(error)) return nullptr;
  MachineType const* t = findType(type);
  if (t == nullptr) {
    error = "unknown machine type " + type;
    return nullptr;
  }
  auto record = std::make_unique<CMachine>();
  CMachine* m = record.get();
  m->serial = ++serial_;
  m->host = this;
  m->name = name;
  m->type = type;
  m->info = t->info;
  m->words[0] = m->info->Type == MT_GENERATOR ? 0x004b3758 : 0x004b3708;
  m->iface = t->fromLibrary ? createMachine_() : t->create(*this);
  if (m->iface == nullptr) {
    error = "the machine library could not create a machine";
    return nullptr;
  }
  if (options_.recordInterface) m->setInterface(m->iface);
  m->callbacks = std::make_unique<HostCallbacks>(*this, m);
  // -1 means no value has been sent yet. saveSong keeps that mark and loadSong skips it.
  m->stateValues.assign(static_cast<size_t>(m->info->numGlobalParameters), -1);
  for (int i = 0; i < m->info->numAttributes; ++i) {
    CMachineAttribute const* a = m->info->Attributes[i];
    int v = a->DefValue;
    // A saved attribute that is missing or out of range does not stop the machine from being made;
    // it gets the default.
    if (attributes != nullptr && static_cast<size_t>(i) < attributes->size() &&
        (*attributes)[static_cast<size_t>(i)] >= a->MinValue &&
        (*attributes)[static_cast<size_t>(i)] <= a->MaxValue)
      v = (*attributes)[static_cast<size_t>(i)];
    m->attributes.push_back(v);
  }
  resetPending(m);
  // The machine is entered in the song before Init runs, so calls it makes from there already find
  // it live. Moving the pointer does not move the record, so m stays valid.
  records_.push_back(std::move(record));
  order_.push_back(m);

  // Set before Init, so the machine can read the tempo and call the host from there.
  m->iface->pMasterInfo = &master_;
  m->iface->pCB = m->callbacks.get();
  // Saved data only when there is some, as the hosts do.
  if (data != nullptr && !data->empty()) {
    VectorReader reader(*data);
    m->iface->Init(&reader);
  } else {
    m->iface->Init(nullptr);
  }
  // The host writes the attribute values only after Init has returned, then tells the machine that
  // they changed.
  if (m->iface->AttrVals != nullptr && !m->attributes.empty()) {
    std::copy(m->attributes.begin(), m->attributes.end(), m->iface->AttrVals);
    m->inHostCall = true;
    m->iface->AttributesChanged();
    m->inHostCall = false;
  }
  m->iface->SetNumTracks(m->info->maxTracks);
  return m;
}

CMachine* Host::find(const std::string& name) const {
  for (CMachine* m : order_)
    if (m->name == name) return m;
  return nullptr;
}

// Compares addresses and never looks inside m, so it can be asked about a pointer to a machine
// that has left the song.
bool Host::isLive(CMachine const* m) const {
  return m != nullptr && std::find(order_.begin(), order_.end(), m) != order_.end();
}

// The record stays in records_ with no interface, so pointers that others still hold to it remain
// readable, and its address is not reused, until clearSong.
bool Host::remove(const std::string& name) {
  CMachine* m = find(name);
  if (m == nullptr) return false;
  // Taken out of the list first, so calls made while the interface is being deleted no longer see
  // this machine as live.
  order_.erase(std::find(order_.begin(), order_.end(), m));
  twDeleteMachine(m->iface);
  m->iface = nullptr;
  m->setInterface(nullptr);
  m->alive = false;
  return true;
}

void Host::clearSong() {
  while (!order_.empty()) remove(order_.back()->name);
  // The records go last: the loop passes each record's own name to remove, and a machine being
  // deleted may still use its callbacks, which the record owns.
  records_.clear();
}

// Only writes to the pending block; the machine sees the value at its next deliver. A second call
// before that replaces the first.
bool Host::setGlobal(CMachine* m, int param, int value, std::string& error) {
  CMachineInfo const* info = m->info;
  if (param < 0 || param >= info->numGlobalParameters) {
    error = m->name + " has no global parameter " + std::to_string(param);
    return false;
  }
  CMachineParameter const* p = info->Parameters[param];
  // NoValue is accepted even if it lies outside the range; it takes back a value that is still
  // pending.
  if (value != p->NoValue && (value < p->MinValue || value > p->MaxValue)) {
    error = "value " + std::to_string(value) + " is outside " + p->Name + " (" +
            std::to_string(p->MinValue) + " to " + std::to_string(p->MaxValue) + ")";
    return false;
  }
  size_t at = 0;
  // The offset is the size of the parameters before this one: after a word and a byte, the third
  // starts at 3.
  for (int i = 0; i < param; ++i) at += static_cast<size_t>(paramSize(info->Parameters[i]));
  putValue(&m->pendingGlobals[at], p, value);
  // Only state parameters are remembered for the display and the song file, and NoValue leaves the
  // last real value in place.
  if ((p->Flags & MPF_STATE) != 0 && value != p->NoValue)
    m->stateValues[static_cast<size_t>(param)] = value;
  return true;
}

// Works like setGlobal on one track's row, but track values are not kept in stateValues and so are
// not written by saveSong.
bool Host::setTrack(CMachine* m, int track, int param, int value, std::string& error) {
  CMachineInfo const* info = m->info;
  if (track < 0 || track >= info->maxTracks) {
    error = m->name + " has no track " + std::to_string(track);
    return false;
  }
  if (param < 0 || param >= info->numTrackParameters) {
    error = m->name + " has no track parameter " + std::to_string(param);
    return false;
  }
  CMachineParameter const* p = info->Parameters[info->numGlobalParameters + param];
  if (value != p->NoValue && (value < p->MinValue || value > p->MaxValue)) {
    error = "value " + std::to_string(value) + " is outside " + p->Name;
    return false;
  }
  // Rows follow one another without gaps: at 3 bytes a track, track 2 starts at byte 6.
  size_t at = static_cast<size_t>(track * trackSize(info));
  for (int i = 0; i < param; ++i)
    at += static_cast<size_t>(paramSize(info->Parameters[info->numGlobalParameters + i]));
  putValue(&m->pendingTracks[at], p, value);
  return true;
}

// Takes effect at once, unlike parameter values, which wait for a tick. The host's own copy is
// updated as well, because saveSong writes that one.
bool Host::setAttribute(CMachine* m, int index, int value, std::string& error) {
  CMachineInfo const* info = m->info;
  if (index < 0 || index >= info->numAttributes) {
    error = m->name + " has no attribute " + std::to_string(index);
    return false;
  }
  CMachineAttribute const* a = info->Attributes[index];
  if (value < a->MinValue || value > a->MaxValue) {
    error = "value " + std::to_string(value) + " is outside " + a->Name;
    return false;
  }
  m->attributes[static_cast<size_t>(index)] = value;
  if (m->iface->AttrVals != nullptr) {
    m->iface->AttrVals[index] = value;
    m->inHostCall = true;
    m->iface->AttributesChanged();
    m->inHostCall = false;
  }
  return true;
}

// Copies the pending blocks byte for byte, so the machine's value structures must be packed in
// parameter order. The reset afterwards makes a value count for one tick only; without it the next
// tick would send it again.
void Host::deliver(CMachine* m) {
  if (m->iface->GlobalVals != nullptr && !m->pendingGlobals.empty())
    std::memcpy(m->iface->GlobalVals, m->pendingGlobals.data(), m->pendingGlobals.size());
  if (m->iface->TrackVals != nullptr && !m->pendingTracks.empty())
    std::memcpy(m->iface->TrackVals, m->pendingTracks.data(), m->pendingTracks.size());
  resetPending(m);
}

// Machines run in song order, each getting its values just before its Tick. A control change sent
// during a Tick therefore reaches a later machine in this same tick, but an earlier one, or the
// sender itself, in the next.
void Host::tick(bool doWork) {
  ++ticks_;
  master_.PosInTick = 0;
  // Machines may be removed by what a tick does; walk a copy.
  std::vector<CMachine*> machines = order_;
  for (CMachine* m : machines) {
    if (!isLive(m)) continue;
    deliver(m);
    m->inHostCall = true;
    m->iface->Tick();
    m->inHostCall = false;
  }
  if (doWork) work();
}

// Runs one full block through each machine, with silence as input for those that turn mono into
// stereo. The output goes into a local buffer and is dropped.
void Host::work() {
  float in[2 * MAX_BUFFER_LENGTH] = {};
  float buf[2 * MAX_BUFFER_LENGTH] = {};
  std::vector<CMachine*> machines = order_;
  for (CMachine* m : machines) {
    if (!isLive(m)) continue;
    if ((m->info->Flags & MIF_MONO_TO_STEREO) != 0) {
      m->iface->WorkMonoToStereo(in, buf, MAX_BUFFER_LENGTH, WM_WRITE);
    } else {
      m->iface->Work(buf, MAX_BUFFER_LENGTH, WM_WRITE);
    }
  }
  master_.PosInTick = 0;
}

// Hands a value over between ticks, as when a person moves a slider: only this machine gets a Tick
// and the tick count stays the same. Other values pending for it are delivered along with this
// one.
bool Host::liveEdit(CMachine* m, int param, int value, std::string& error) {
  if (!setGlobal(m, param, value, error)) return false;
  // A position other than 0 lets the machine tell this call from a regular tick, so it must be set
  // before Tick and put back afterwards.
  master_.PosInTick = MAX_BUFFER_LENGTH;
  deliver(m);
  m->inHostCall = true;
  m->iface->Tick();
  m->inHostCall = false;
  master_.PosInTick = 0;
  return true;
}

// Logs the request and queues it through setGlobal or setTrack, so the target receives it when its
// values are next delivered. The line is printed for refused values too, with the reason if there
// is one.
void Host::controlChange(CMachine* from, CMachine* target, int group, int track, int param,
                         int value) {
  std::string fromName = isLive(from) ? from->name : "?";
  if (!isLive(target)) {
    out_ << "  " << fromName << " control change to an unknown machine ignored\n";
    return;
  }
  // Only the low four bits choose the group, so 17 is treated as group 1. Groups other than 1
  // (global) and 2 (track) are logged as ignored.
  int g = group & 15;
  out_ << "  " << fromName << " control change: " << target->name << " group " << g
       << " track " << track << " param " << param << " value " << value;
  std::string error;
  bool ok = g == 1 ? setGlobal(target, param, value, error)
                   : g == 2 ? setTrack(target, track, param, value, error) : false;
  if (!ok) out_ << " (ignored" << (error.empty() ? "" : ": " + error) << ")";
  out_ << "\n";
}

// The layout is the magic, the machine count, then for each machine its type, name, state values,
// attributes and own data, each with its length in front. loadSong reads the same order, so the
// two must change together.
bool Host::saveSong(const std::string& path, std::string& error) {
  std::vector<std::uint8_t> song(kSongMagic, kSongMagic + 8);
  putU32(song, static_cast<std::uint32_t>(order_.size()));
  for (CMachine* m : order_) {
    putStr(song, m->type);
    putStr(song, m->name);
    putU32(song, static_cast<std::uint32_t>(m->stateValues.size()));
    // A value of -1 is stored as 0xFFFFFFFF, and the cast in loadSong turns it back into -1.
    for (int v : m->stateValues) putU32(song, static_cast<std::uint32_t>(v));
    putU32(song, static_cast<std::uint32_t>(m->attributes.size()));
    for (int v : m->attributes) putU32(song, static_cast<std::uint32_t>(v));
    VectorWriter writer;
    m->iface->Save(&writer);
    putU32(song, static_cast<std::uint32_t>(writer.data.size()));
    song.insert(song.end(), writer.data.begin(), writer.data.end());
  }
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(song.data()), static_cast<std::streamsize>(song.size()));
  if (!file) {
    error = "cannot write song file " + path;
    return false;
  }
  return true;
}

// A file that cannot be read or has the wrong start leaves the present song alone. After that the
// old song is cleared, and an error further on leaves the machines created so far in place.
bool Host::loadSong(const std::string& path, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "cannot read song file " + path;
    return false;
  }
  std::vector<std::uint8_t> song((std::istreambuf_iterator<char>(file)),
                                 std::istreambuf_iterator<char>());
  // 12 bytes are the 8 of the magic and the 4 of the machine count, the least a song can hold; an
  // empty song is just that.
  if (song.size() < 12 || std::memcmp(song.data(), kSongMagic, 8) != 0) {
    error = path + " is not a song file";
    return false;
  }
  SongReader r{song, 8};
  std::uint32_t count = r.u32();
  // The limits here and below keep a damaged count from driving a very long loop.
  if (count > 1000) r.ok = false;
  clearSong();
  for (std::uint32_t i = 0; r.ok && i < count; ++i) {
    std::string type = r.str();
    std::string name = r.str();
    std::uint32_t nstate = r.u32();
    if (nstate > 4096) r.ok = false;
    std::vector<int> state;
    for (std::uint32_t k = 0; r.ok && k < nstate; ++k) state.push_back(static_cast<int>(r.u32()));
    std::uint32_t nattr = r.u32();
    if (nattr > 4096) r.ok = false;
    std::vector<int> attrs;
    for (std::uint32_t k = 0; r.ok && k < nattr; ++k) attrs.push_back(static_cast<int>(r.u32()));
    std::vector<std::uint8_t> data = r.bytes(r.u32());
    // Tested before create, so a machine whose entry was only partly read is never made.
    if (!r.ok) break;
    CMachine* m = create(type, name, &data, error, &attrs);
    if (m == nullptr) return false;
    // The song's last parameter values arrive with the first tick.
    for (size_t k = 0; k < state.size() && k < m->stateValues.size(); ++k) {
      std::string ignored;
      // A value the machine's type no longer accepts is dropped without an error, and -1 is
      // skipped, so the rest of the song still loads.
      if (state[k] >= 0) setGlobal(m, static_cast<int>(k), state[k], ignored);
    }
  }
  if (!r.ok) {
    error = path + " is cut short or damaged";
    return false;
  }
  return true;
}

// The low four bits hold the semitone counted from 1 and the bits above them the octave: 0x4A has
// semitone 10 and octave 4 and gives "A-4".
std::string noteText(int value) {
  if (value == NOTE_OFF) return "off";
  static const char* names[] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                "F#", "G-", "G#", "A-", "A#", "B-"};
  int semitone = (value & 15) - 1;
  // Low bits of 0 or 13 to 15 name no semitone. Negative values need their own test, since their
  // low bits can look like a valid one.
  if (value < 0 || semitone < 0 || semitone > 11) return "??";
  return std::string(names[semitone]) + std::to_string(value >> 4);
}
