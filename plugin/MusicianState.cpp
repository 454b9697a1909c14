// SPDX-License-Identifier: GPL-3.0-or-later
#include "MusicianState.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "MtsTuning.h"
#include "ScalaTuning.h"
#include "vst2abi.h"

namespace {

// A whole file of at most kMaxTuningTextBytes; false with a reason.
bool readText(const std::string& path, std::string& text, std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = "cannot open " + path;
    return false;
  }
  text.clear();
  char buffer[4096];
  size_t n = 0;
  // Stops soon after the limit is passed, at most one buffer beyond it, so a huge file is not read
  // whole; the size test below then refuses it.
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() <= kMaxTuningTextBytes)
    text.append(buffer, n);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) {
    error = "cannot read " + path;
    return false;
  }
  if (text.size() > kMaxTuningTextBytes) {
    error = "the tuning file is larger than " + std::to_string(kMaxTuningTextBytes / 1024) + " KiB";
    return false;
  }
  return true;
}

bool fileExists(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

}  // namespace

// Both sides start from the same equal table, so nothing has to be published before the first
// note.
MusicianState::MusicianState(int32_t* flagsWord) : flags(flagsWord) {
  live.setEqual();
  current.table = live;
}

void MusicianState::setSustainPedal(bool on) {
  std::lock_guard<std::mutex> lock(mutex);
  sustain = on;
  updateFlagLocked();
}

// The text sits in a member buffer: it is cut to that buffer's size, and the next call overwrites
// it.
const char* MusicianState::tuningName() const {
  std::lock_guard<std::mutex> lock(mutex);
  takeAudioTuningLocked();
  const std::string& name = current.kind == TuningKind::kEqual ? std::string(kEqualName) : current.name;
  std::snprintf(editorName, sizeof editorName, "%s", name.c_str());
  return editorName;
}

// Starts from the present record so that the sustain setting survives. The program number 0 does
// no harm, since record() fills in the caller's number each time.
void MusicianState::useEqualTuning() {
  MusicianRecord r = record(0);
  r.kind = TuningKind::kEqual;
  apply(r);
}

bool MusicianState::loadScalaTuning(const char* path, char* message, int messageSize) {
  std::string error, scl, kbm;
  bool ok = path && *path;
  if (!ok) error = "no file named";
  const std::string scalePath = ok ? path : "";
  if (ok) ok = readText(scalePath, scl, error);
  // The mapping of the same name, beside the scale.
  const size_t slash = scalePath.find_last_of("/\\");
  const size_t base = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = scalePath.rfind('.');
  // A dot inside a folder name is no extension. For "/tunings/just.scl" base is 9 and dot 13,
  // giving the stem "just" and "/tunings/just.kbm"; for "/a.b/just" the dot lies before base and
  // the whole name is the stem.
  const size_t stemEnd = dot == std::string::npos || dot < base ? scalePath.size() : dot;
  const std::string kbmPath = scalePath.substr(0, stemEnd) + ".kbm";
  // A missing mapping is no error: kbm stays empty. A path that itself ends in ".kbm" is not
  // loaded as its own mapping.
  if (ok && kbmPath != scalePath && fileExists(kbmPath)) ok = readText(kbmPath, kbm, error);
  if (ok) ok = loadScalaText(scl, kbm, scalePath.substr(base, stemEnd - base), error);
  if (message && messageSize > 0)
    std::snprintf(message, size_t(messageSize), "%s", ok ? "" : error.c_str());
  return ok;
}

bool MusicianState::loadScalaText(std::string_view scl, std::string_view kbm,
                                  std::string_view fallbackName, std::string& error) {
  TuningTable table;
  std::string name;
  // Built into locals before the lock is taken, so a bad text leaves the current tuning as it was
  // and parsing holds nobody up.
  if (!buildScalaTuning(scl, kbm, fallbackName, table, name, error)) return false;
  std::lock_guard<std::mutex> lock(mutex);
  current.kind = TuningKind::kScala;
  current.name = name;
  current.scl.assign(scl);
  current.kbm.assign(kbm);
  current.table = table;
  publishLocked();
  return true;
}

MusicianRecord MusicianState::record(int32_t program) const {
  std::lock_guard<std::mutex> lock(mutex);
  // Picks up a waiting MIDI tuning first; without this a saved record would miss the latest
  // retuning.
  takeAudioTuningLocked();
  MusicianRecord r = current;
  r.sustain = sustain;
  r.program = program;
  return r;
}

bool MusicianState::apply(const MusicianRecord& r) {
  MusicianRecord next = r;
  if (r.kind == TuningKind::kScala) {
    std::string error;
    // The table is rebuilt from the texts and the record's own is ignored, since a block stores no
    // table for a Scala tuning. Failure returns before any member changes.
    if (!buildScalaTuning(r.scl, r.kbm, r.name, next.table, next.name, error)) return false;
  } else if (r.kind == TuningKind::kTable) {
    // Stored frequencies may be any bit pattern, so they pass through the same function as those
    // from tuning messages.
    for (float& f : next.table.frequency) f = heldKeyFrequency(double(f));
    if (next.name.empty()) next.name = "MIDI tuning";
  } else {
    next.table.setEqual();
    next.name.clear();
    next.scl.clear();
    next.kbm.clear();
  }
  std::lock_guard<std::mutex> lock(mutex);
  sustain = r.sustain;
  current = std::move(next);
  publishLocked();
  return true;
}

bool MusicianState::anyOn() const {
  std::lock_guard<std::mutex> lock(mutex);
  takeAudioTuningLocked();
  return sustain || current.kind != TuningKind::kEqual;
}

// Call with the mutex held. Each published table gets a new serial, which the audio thread sends
// back with the tunings it derives from that table.
void MusicianState::publishLocked() {
  ToAudio& slot = toAudio.writeSlot();
  slot.table = current.table;
  slot.serial = ++serial;
  toAudio.publish();
  updateFlagLocked();
}

// A tuning the audio thread made from MIDI Tuning Standard messages becomes
// the current one, unless the control side has published a newer one since,
// which replaces it on the audio thread too.
void MusicianState::takeAudioTuningLocked() const {
  if (!fromAudio.take()) return;
  const FromAudio& got = fromAudio.readSlot();
  // If the control side has published serial 5 and this tuning was made from serial 4, it is
  // dropped.
  if (got.serial != serial) return;
  current.kind = TuningKind::kTable;
  current.table = got.table;
  std::string name(got.name);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  current.name = name.empty() ? "MIDI tuning" : name;
  // The Scala texts no longer describe the table, so they must not be saved with it.
  current.scl.clear();
  current.kbm.clear();
  tuningOn = true;
}

void MusicianState::updateFlagLocked() const {
  tuningOn = current.kind != TuningKind::kEqual;
  setChunkFlag(sustain || tuningOn);
}

void MusicianState::setChunkFlag(bool on) const {
  if (!flags) return;
  // The word holds other flags as well, so only this bit is changed, atomically, as both the
  // control side and the audio thread come here.
  std::atomic_ref<int32_t> word(*flags);
  if (on)
    word.fetch_or(effFlagsProgramChunks, std::memory_order_relaxed);
  else
    word.fetch_and(~int32_t(effFlagsProgramChunks), std::memory_order_relaxed);
}

// Takes no lock, unlike setSustainPedal, so the audio thread never waits for the control side.
void MusicianState::setSustainFromAudio(bool on) {
  sustain = on;
  setChunkFlag(on || tuningOn);
}

bool MusicianState::takeTuning() {
  if (!toAudio.take()) return false;
  const ToAudio& got = toAudio.readSlot();
  live = got.table;
  // Kept with the table so that receiveSysex can say which published table its changes started
  // from.
  liveSerial = got.serial;
  return true;
}

bool MusicianState::receiveSysex(const uint8_t* message, size_t size) {
  FromAudio& slot = fromAudio.writeSlot();
  // The slot may still hold an earlier name. A single-note change writes none, and the empty name
  // later becomes "MIDI tuning".
  slot.name[0] = 0;
  // Changes live in place, so successive single-note messages add up.
  if (applyMtsMessage(message, size, live, slot.name) != MtsResult::kApplied) return false;
  // The whole table goes out, not just the changed keys, so the newest message alone carries every
  // earlier change.
  slot.table = live;
  slot.serial = liveSerial;
  fromAudio.publish();
  tuningOn = true;
  setChunkFlag(true);
  return true;
}
