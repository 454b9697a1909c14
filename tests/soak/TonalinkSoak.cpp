// SPDX-License-Identifier: GPL-3.0-or-later
// Soak of Tonalink through the machine interface: the built library loaded
// with dlopen (GetInfo, CreateMachine), in a song of the in-process test host
// (tests/scalepeer/FakeHost). Each episode, from its seed: Tonalink machines
// made (new, or from saved data, some of it damaged) and deleted; target
// machines that come, go and change names; bindings made and undone through
// the assignment dialog, scales chosen through the other; ticks with every
// value field inside, at the edges of and beyond its range, at and between
// tick boundaries; value texts for any parameter and value; saves; and the
// scale file rewritten on disk between machines. Run in the address
// sanitizer build, so a touch outside any block fails at once. Checks: value
// texts are terminated strings, and a machine loaded from another's saved
// data saves the same bytes.
//
//   tonalink_soak MODULE [--seconds S] [--seed RUN] [--replay SEED]
#include <dlfcn.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "SoakRandom.h"
#include "TestDriver.h"
#include "resource.h"

int controlIndex(twmfc::DialogSession& dialog, int id) { return dialog.findControl(id); }

namespace {

constexpr int kStepsPerEpisode = 2500;

using GetInfoFn = CMachineInfo const* (*)();
using CreateFn = CMachineInterface* (*)();

int silentBox(void*, const char*, const char*, unsigned) { return IDOK; }

struct Failure {
  bool failed = false;
  int step = -1;
  std::string what;
};

class Episode {
 public:
  Episode(GetInfoFn info, CreateFn create, std::uint64_t seed)
      : getInfo_(info), create_(create), rnd_(seed) {}

  long sent() const { return sent_; }
  Failure run() {
    TestDriver driver([this](twmfc::DialogSession& s) { workDialog(s); });
    addTarget();
    addTarget();
    for (step_ = 0; step_ < kStepsPerEpisode && !failure_.failed; ++step_) {
      const int what = rnd_.below(1000);
      if (what < 450) tickAll();
      else if (what < 520) workAll();
      else if (what < 620) describe();
      else if (what < 680) addMachine();
      else if (what < 700) deleteMachine();
      else if (what < 730) addTarget();
      else if (what < 750) removeTarget();
      else if (what < 770) renameTarget();
      else if (what < 860) command();
      else if (what < 930) saveAndReload();
      else if (what < 960) writeScaleFile();
      else tickAll();
    }
    for (auto& m : machines_) m.reset();
    return failure_;
  }

 private:
  void fail(const std::string& what) {
    if (failure_.failed) return;
    failure_.failed = true;
    failure_.step = step_;
    failure_.what = what;
  }

  // A value for a field: its NoValue, inside, at the edges or beyond.
  int field(int lo, int hi, int none, int bits) {
    switch (rnd_.below(6)) {
      case 0: return none;
      case 1: return lo;
      case 2: return hi;
      case 3: return rnd_.below(1 << bits);  // anything the field holds
      default: return rnd_.between(lo, hi);
    }
  }

  void tickAll() {
    const int pos = rnd_.chance(300) ? rnd_.between(1, 5000) : 0;
    for (auto& m : machines_) {
      if (!m) continue;
      GlobalValues g;
      g.scale = std::uint16_t(field(0, 999, kNoScale, 16));
      g.root = std::uint8_t(field(0, 11, kNoRoot, 8));
      g.lowOctave = std::uint8_t(field(0, 9, kNoOctave, 8));
      g.highOctave = std::uint8_t(field(0, 9, kNoOctave, 8));
      g.value = std::uint16_t(field(0, 32768, kNoValue, 16));
      g.targetTrack = std::uint8_t(field(0, 254, kNoTrack, 8));
      std::memcpy(m->GlobalVals, &g, sizeof g);
      host_.master.PosInTick = pos;
      m->Tick();
      host_.master.PosInTick = 0;
    }
    for (auto& t : targets_) t->Tick();
    sent_ += long(host_.changes.size());
    host_.changes.clear();
  }

  void workAll() {
    float buf[2 * MAX_BUFFER_LENGTH];
    for (auto& m : machines_)
      if (m) m->Work(buf, rnd_.between(1, MAX_BUFFER_LENGTH), WM_WRITE);
  }

  CMachineInterface* anyMachine() {
    std::vector<CMachineInterface*> live;
    for (auto& m : machines_)
      if (m) live.push_back(m.get());
    return live.empty() ? nullptr : live[size_t(rnd_.below(int(live.size())))];
  }

  void describe() {
    CMachineInterface* m = anyMachine();
    if (!m) return;
    const int values[] = {0, 1, 11, 12, 999, 1000, 32768, 32769, 65535, -1, 47056, 47057};
    const int param = rnd_.between(-1, 7);
    const int value = rnd_.chance(500) ? values[rnd_.below(12)] : int(std::uint32_t(rnd_.next()));
    const char* text = m->DescribeValue(param, value);
    if (text && param != 4 && std::memchr(text, 0, 4096) == nullptr)
      fail("value text of parameter " + std::to_string(param) + " is not terminated");
  }

  std::string newName(const char* stem) { return stem + std::to_string(names_++); }

  void addMachine() {
    if (machines_.size() >= 6) return;
    std::unique_ptr<CMachineInterface> m(create_());
    if (!m) return fail("CreateMachine gave nothing");
    const std::string name = newName("Tonalink");
    host_.add(name, m.get(), getInfo_());
    if (!saved_.empty() && rnd_.chance(700)) {
      std::vector<std::uint8_t> data = saved_[size_t(rnd_.below(int(saved_.size())))];
      if (rnd_.chance(300) && !data.empty()) {
        for (int n = rnd_.between(1, 4); n > 0; --n)
          data[size_t(rnd_.below(int(data.size())))] = std::uint8_t(rnd_.next());
        if (rnd_.chance(300)) data.resize(size_t(rnd_.below(int(data.size()) + 1)));
      }
      BytesReader reader(data);
      m->Init(&reader);
    } else {
      m->Init(nullptr);
    }
    machines_.push_back(std::move(m));
  }

  void deleteMachine() {
    if (machines_.empty()) return;
    const size_t i = size_t(rnd_.below(int(machines_.size())));
    if (!machines_[i]) return;
    for (auto& r : host_.records)
      if (r->iface == machines_[i].get()) r->live = false;
    machines_[i].reset();
  }

  void addTarget() {
    if (targets_.size() >= 8) return;
    const bool chord = rnd_.chance(400);
    auto* t = host_.addTarget(chord ? "Quorix Triadlink" : newName("Synth"),
                              chord ? kChordInfo : kGenericInfo);
    targets_.push_back(t);
  }

  void removeTarget() {
    if (targets_.empty()) return;
    auto* t = targets_[size_t(rnd_.below(int(targets_.size())))];
    for (auto& r : host_.records)
      if (r->iface == t) r->live = false;
  }

  void renameTarget() {
    if (targets_.empty()) return;
    auto* t = targets_[size_t(rnd_.below(int(targets_.size())))];
    for (auto& r : host_.records)
      if (r->iface == t && r->live) r->name = newName("Renamed");
  }

  // The dialogs, worked at random: pick entries, type a search, press OK,
  // Cancel or De-assign.
  void workDialog(twmfc::DialogSession& s) {
    if (s.templateId() == IDD_ASSIGN && rnd_.chance(800)) {
      const int machines = controlIndex(s, IDC_MACHINE_LIST);
      const int params = controlIndex(s, IDC_PARAMETER_LIST);
      if (machines >= 0 && s.itemCount(machines) > 0) s.select(machines, rnd_.below(s.itemCount(machines)));
      if (params >= 0 && s.itemCount(params) > 0) s.select(params, rnd_.below(s.itemCount(params)));
    }
    for (int n = rnd_.below(3); n > 0; --n) {
      const int control = rnd_.below(s.controlCount() > 0 ? s.controlCount() : 1);
      const int items = s.itemCount(control);
      if (items > 0) s.select(control, rnd_.below(items));
    }
    if (s.templateId() == IDD_CHOOSE_SCALE && rnd_.chance(300)) {
      const char* words[] = {"a", "maj", "DOR", "zz", "", "lydian", "1"};
      const int search = controlIndex(s, IDC_SCALE_SEARCH);
      if (search >= 0) s.typeText(search, words[rnd_.below(7)]);
    }
    if (s.templateId() == IDD_ASSIGN && rnd_.chance(150)) {
      const int deassign = controlIndex(s, IDC_DEASSIGN);
      if (deassign >= 0) s.click(deassign);
    }
    if (rnd_.chance(700))
      s.pressEnter();
    else
      s.pressEscape();
  }

  void command() {
    CMachineInterface* m = anyMachine();
    if (m) m->Command(rnd_.below(2));
  }

  // Saves a machine; a new machine loaded from those bytes (once it has
  // looked its target up) saves the same bytes.
  void saveAndReload() {
    CMachineInterface* m = anyMachine();
    if (!m) return;
    BytesWriter out;
    m->Save(&out);
    saved_.push_back(out.data);
    if (saved_.size() > 16) saved_.erase(saved_.begin());
    std::unique_ptr<CMachineInterface> copy(create_());
    host_.add(newName("Copy"), copy.get(), getInfo_());
    BytesReader reader(out.data);
    copy->Init(&reader);
    BytesWriter again;
    copy->Save(&again);
    if (again.data != out.data) fail("a machine loaded from saved data saves other bytes");
    for (auto& r : host_.records)
      if (r->iface == copy.get()) r->live = false;
  }

  // The scale file changes on disk; machines made from now on read it.
  void writeScaleFile() {
    std::ofstream f(dir_.scaleFile(), std::ios::binary | std::ios::trunc);
    for (int n = rnd_.below(40); n > 0; --n) {
      switch (rnd_.below(6)) {
        case 0: f << "# a comment\n"; break;
        case 1: f << "2 2 1 2 2 2 1 Major\n"; break;
        case 2: f << "1 1 1 1 1 1 1 1 1 1 1 1 Chromatic\n"; break;
        case 3: f << rnd_.below(70000) << ' ' << rnd_.below(13) << " Odd steps\n"; break;
        case 4: {  // a long line of one digit
          const size_t length = size_t(rnd_.below(2000));
          f << std::string(length, char('0' + rnd_.below(10))) << '\n';
          break;
        }
        default:
          for (int k = rnd_.below(64); k > 0; --k) f << char(rnd_.below(256));
          f << '\n';
          break;
      }
    }
  }

  GetInfoFn getInfo_;
  CreateFn create_;
  SoakRandom rnd_;
  ProgramDir dir_{"2 2 1 2 2 2 1 Major\n2 1 2 2 2 1 2 Dorian\n2 2 2 1 2 2 1 Lydian\n"};
  FakeHost host_;
  std::vector<std::unique_ptr<CMachineInterface>> machines_;
  std::vector<RecordingTarget*> targets_;
  std::vector<std::vector<std::uint8_t>> saved_;
  int names_ = 0;
  int step_ = 0;

 public:
  long sent_ = 0;  // values the machines asked the host to change
  Failure failure_;
};

int usage() {
  std::fprintf(stderr, "usage: tonalink_soak MODULE [--seconds S] [--seed RUN] [--replay SEED]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  double seconds = 600;
  bool replay = false;
  std::uint64_t seed = std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--seconds" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if ((a == "--seed" || a == "--replay") && i + 1 < argc) {
      replay = a == "--replay";
      seed = std::strtoull(argv[++i], nullptr, 0);
    } else {
      return usage();
    }
  }
  void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    std::fprintf(stderr, "tonalink_soak: %s\n", dlerror());
    return 2;
  }
  auto getInfo = reinterpret_cast<GetInfoFn>(dlsym(lib, "GetInfo"));
  auto create = reinterpret_cast<CreateFn>(dlsym(lib, "CreateMachine"));
  if (!getInfo || !create) return 2;
  twSetMessageBoxSink(silentBox, nullptr);
  std::printf("tonalink soak: %s\n", replay ? "replay of one episode" : "run");
  const auto start = std::chrono::steady_clock::now();
  int episodes = 0;
  long sent = 0;
  for (std::uint64_t n = 0;; ++n) {
    const std::uint64_t s = replay ? seed : episodeSeed(seed, n);
    Failure f;
    {
      Episode episode(getInfo, create, s);
      f = episode.run();
      sent += episode.sent();
    }
    twTakeMessageBoxes();
    twTakeDebugOutput();
    ++episodes;
    if (f.failed) {
      std::printf("SOAK FAILURE: seed 0x%016" PRIx64 " step %d: %s\n", s, f.step, f.what.c_str());
      std::printf("replay: ./run soak --replay 0x%016" PRIx64 " tonalink\n", s);
      return 1;
    }
    if (replay) {
      std::printf("seed 0x%016" PRIx64 ": %d steps clean\n", s, kStepsPerEpisode);
      return 0;
    }
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (elapsed >= seconds) break;
  }
  std::printf("tonalink soak: run seed 0x%016" PRIx64
              ", %d episodes of %d steps, %ld values sent through the host, clean\n",
              seed, episodes, kStepsPerEpisode, sent);
  return 0;
}
