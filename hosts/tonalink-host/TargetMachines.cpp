// SPDX-License-Identifier: GPL-3.0-or-later
// The host's own machines: targets that print every value they receive, and
// a peer machine that reads another machine's peer report.
#include <cstring>
#include <sstream>

#include "Host.h"
#include "TargetReport.h"

namespace {

// A target with global, track and attribute parameters of every kind.
CMachineParameter const gVolume = {pt_byte, "Volume", "Volume", 0, 254, 255, MPF_STATE, 128};
CMachineParameter const gRoot = {pt_note, "Root", "Root note", 1, 156, 0, MPF_STATE, 0};
CMachineParameter const gAlt = {pt_note, "Alt", "Alternative note", 1, 156, 0, 0, 0};
CMachineParameter const tNote = {pt_note, "Note", "Note", 1, 255, 0, 0, 0};
// A word fills two bytes of the value block, the other types here one.
CMachineParameter const tLength = {pt_word, "Length", "Length", 0, 65534, 65535, 0, 0};
CMachineParameter const tVelocity = {pt_byte, "Velocity", "Velocity", 0, 127, 255, 0, 100};
CMachineParameter const tGate = {pt_switch, "Gate", "Gate", 0, 1, 255, 0, 0};
// Global parameters come first, then those of one track, because Tick finds track parameter i at
// numGlobalParameters + i.
CMachineParameter const* genericParams[] = {&gVolume, &gRoot,     &gAlt, &tNote,
                                            &tLength, &tVelocity, &tGate};
CMachineAttribute const aDepth = {"Depth", 0, 1000, 10};
CMachineAttribute const aSpeed = {"Speed", 1, 16, 4};
CMachineAttribute const* genericAttrs[] = {&aDepth, &aSpeed};
// The counts must match the arrays: up to 3 tracks, 3 global and 4 track parameters, 2 attributes.
// One track takes 1 + 2 + 1 + 1 = 5 bytes, so Tick reads 15 bytes of track values.
CMachineInfo const genericInfo = {MT_GENERATOR, MI_VERSION, 0, 1, 3, 3, 4, genericParams,
                                  2, genericAttrs, "Tanglewire Generic Target", "Generic",
                                  "Tanglewire team", nullptr, nullptr};

// The chord machine: root note and chord type per track.
CMachineParameter const cVolume = {pt_byte, "Volume", "Volume", 0, 254, 255, MPF_STATE, 200};
CMachineParameter const cNote = {pt_note, "Note", "Chord root", 1, 255, 0, 0, 0};
CMachineParameter const cChord = {pt_byte, "Chord", "Chord type", 0, 52, 255, 0, 1};
CMachineParameter const* chordParams[] = {&cVolume, &cNote, &cChord};
CMachineInfo const chordInfo = {MT_GENERATOR, MI_VERSION, 0, 1, 4, 1, 2, chordParams,
                                0, nullptr, "Quorix Triadlink", "Triadlink",
                                "Tanglewire team (Quorix)", nullptr, nullptr};

// A peer machine with no parameters of its own.
CMachineInfo const probeInfo = {MT_GENERATOR, MI_VERSION, MIF_CONTROL_MACHINE | MIF_NO_OUTPUT,
                                0, 0, 0, 0, nullptr, 0, nullptr, "Tanglewire Peer Probe",
                                "Probe", "Tanglewire team", nullptr, nullptr};

std::string valueText(CMachineParameter const* p, int v) {
  std::string s = std::to_string(v);
  if (p->Type == pt_note) s += " " + noteText(v);
  return s;
}

// Owns the value blocks that the caller fills through the interface's pointers before calling Tick
// or AttributesChanged. One class serves several machine types, since the layout comes entirely
// from info, which is held by reference and must outlive the machine.
class PrintingTarget : public CMachineInterface {
public:
  PrintingTarget(Host& host, CMachineInfo const& info) : host(host), info(info) {
    // The zeros are only a starting fill. For a byte such as Volume 0 is a real value, so the
    // block must be filled, with NoValue where nothing is new, before Tick reads it.
    globals.assign(static_cast<size_t>(Host::globalBlockSize(&info)), 0);
    tracks.assign(static_cast<size_t>(Host::trackSize(&info) * info.maxTracks), 0);
    // At least one element, so that AttrVals points at real storage even for a machine without
    // attributes.
    attrs.assign(static_cast<size_t>(info.numAttributes > 0 ? info.numAttributes : 1), 0);
    // These pointers lead into the vectors' storage, so the vectors must not be resized from here
    // on.
    GlobalVals = globals.data();
    TrackVals = tracks.empty() ? nullptr : tracks.data();
    AttrVals = attrs.data();
  }

  // Prints every field that holds a new value.
  void Tick() override {
    std::ostringstream line;
    // Doubles as a flag: it stays empty until a value is printed, and a tick with nothing new then
    // prints no line.
    const char* sep = "";
    size_t at = 0;
    for (int i = 0; i < info.numGlobalParameters; ++i) {
      CMachineParameter const* p = info.Parameters[i];
      // Read even when the value turns out not to be new, because read also moves the offset on to
      // the next field.
      int v = read(globals, at, p);
      if (v != p->NoValue) {
        line << sep << p->Name << "=" << valueText(p, v);
        sep = ", ";
      }
    }
    at = 0;
    // Covers maxTracks, not just the tracks in use, so idle tracks must hold NoValue as well.
    for (int t = 0; t < info.maxTracks; ++t) {
      for (int i = 0; i < info.numTrackParameters; ++i) {
        CMachineParameter const* p = info.Parameters[info.numGlobalParameters + i];
        int v = read(tracks, at, p);
        if (v != p->NoValue) {
          line << sep << "t" << t << "." << p->Name << "=" << valueText(p, v);
          sep = ", ";
        }
      }
    }
    if (*sep != 0) report(line.str());
  }

  // Lists every attribute with its current value, not only the changed ones, as the call doesn't
  // say which changed.
  void AttributesChanged() override {
    std::ostringstream line;
    for (int i = 0; i < info.numAttributes; ++i)
      line << (i ? ", " : "") << info.Attributes[i]->Name << "=" << attrs[static_cast<size_t>(i)];
    if (info.numAttributes > 0) report("attributes " + line.str());
  }

private:
  // Fields are packed without padding, and a word has its low byte first: 0x34, 0x12 gives 0x1234.
  // In the generic target's first track the note is at 0, the length at 1, the velocity at 3 and
  // the gate at 4; the next track starts at 5.
  static int read(const std::vector<std::uint8_t>& block, size_t& at, CMachineParameter const* p) {
    int v = block[at];
    if (p->Type == pt_word) v |= block[at + 1] << 8;
    at += p->Type == pt_word ? 2 : 1;
    return v;
  }

  // Marks the line "(direct)" when inHostCall is off, meaning that another machine, not the host,
  // made the call. Without a callback pointer or a machine record the name prints as "?" and the
  // line is marked too.
  void report(const std::string& what) {
    CMachine* self = pCB != nullptr ? pCB->GetThisMachine() : nullptr;
    const char* how = self != nullptr && self->inHostCall ? "" : " (direct)";
    host.out() << "  " << (self != nullptr ? self->name : std::string("?")) << " got " << what
               << how << "\n";
  }

  Host& host;
  CMachineInfo const& info;
  std::vector<std::uint8_t> globals, tracks;
  std::vector<int> attrs;
};

class PeerProbe : public CMachineInterface {
public:
  explicit PeerProbe(Host& host) : host(host) {}
  // Asks the named machine for its peer report and prints it.
  void Command(int const) override {}
  void probe(const std::string& name) {
    std::ostream& out = host.out();
    CMachine* m = pCB->GetMachine(name.c_str());
    // The host's own machine reads the host's record directly.
    CMachineInterface* mi = m != nullptr && host.isLive(m) ? m->iface : nullptr;
    if (mi == nullptr) {
      out << "  probe: no machine interface for " << name << "\n";
      return;
    }
    char const* greeting = mi->DescribeValue(kPeerQueryGreeting, 0);
    // Only the length of the greeting is tested; its text is printed as received. The report is
    // requested only after this test, because its answer is read as a struct, not as text.
    if (greeting == nullptr || std::strlen(greeting) != 6) {
      out << "  probe: " << name << " does not answer peer queries\n";
      return;
    }
    out << "  probe: " << name << " greets \"" << greeting << "\"\n";
    // The report travels through DescribeValue's text return type, so both machines must agree on
    // the layout of TargetReport.
    auto rep = reinterpret_cast<TargetReport const*>(mi->DescribeValue(kPeerQueryReport, 0));
    if (rep == nullptr) {
      out << "  probe: no report\n";
      return;
    }
    CMachine* target = static_cast<CMachine*>(rep->target);
    out << "  probe: target " << (target != nullptr ? pCB->GetMachineName(target) : "(none)");
    if (target != nullptr)
      out << ", group " << rep->group << ", index " << rep->paramIndex << ", track "
          << rep->targetTrack;
    // strnlen stops at the end of the array, so a text that fills it needs no terminating zero.
    out << ", text \"" << std::string(rep->text, strnlen(rep->text, sizeof rep->text))
        << "\", last " << rep->last << "\n";
  }

private:
  Host& host;
};

// Plain functions, because MachineType::create is a function pointer. Each returns a new object
// that the caller takes over.
CMachineInterface* makeGeneric(Host& h) { return new PrintingTarget(h, genericInfo); }
CMachineInterface* makeChord(Host& h) { return new PrintingTarget(h, chordInfo); }
CMachineInterface* makeProbe(Host& h) { return new PeerProbe(h); }

}  // namespace

// Each entry must pair a create function with the same info its machine is built from, or the
// blocks would be sized and read by different layouts.
void addBuiltinTypes(std::vector<MachineType>& types) {
  types.push_back({"generic", &genericInfo, makeGeneric, false});
  types.push_back({"triadlink", &chordInfo, makeChord, false});
  types.push_back({"probe", &probeInfo, makeProbe, false});
}

void probeMachine(CMachine* probe, const std::string& name) {
  // The cast is unchecked: probe must be a machine of the "probe" type with its interface already
  // set.
  static_cast<PeerProbe*>(probe->iface)->probe(name);
}
