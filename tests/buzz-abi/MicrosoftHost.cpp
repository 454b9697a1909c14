// SPDX-License-Identifier: GPL-3.0-or-later
// A host side compiled as Microsoft's compiler compiles it (clang for the
// -windows-msvc target, Microsoft C++ ABI, no runtime library): it drives a
// machine of Tonalink.dll through the plain declarations of the machine
// interface and writes what it saw into a report. Linked into a mingw test
// program (MicrosoftHostMain.cpp), which loads the library and prints the
// report.
#include "MachineAutomation.h"
#include "MachineInterface.h"
#include "QuietCallbacks.h"

// Objects built for this target refer to this symbol as soon as they use floating point. The C
// runtime normally defines it, and none is linked here.
extern "C" int _fltused = 0;
// Fills the table slots of pure virtual functions, another symbol that would otherwise come from
// the runtime.
extern "C" int _purecall() { return 0; }
// The deleting destructors of the classes below refer to operator delete, but their objects live
// on the stack, so nothing has to be freed. The machines are freed by their own deleting
// destructor, inside the library that made them.
void operator delete(void*) noexcept {}
void operator delete(void*, decltype(sizeof 0)) noexcept {}

// Defined so that Callbacks can hold one. It has no content: its address alone tells the machine's
// own record from others.
class CMachine {};  // the host's machine record

namespace {

// Text is cut off once the buffer is full, with one byte kept back for the terminator. The buffer
// must hold at least one byte, because the terminator is written even when nothing else fits.
struct Report {
  char* at;
  char* end;
  void text(const char* s) {
    while (s != nullptr && *s != 0 && at + 1 < end) *at++ = *s++;
    *at = 0;
  }
  void number(int v) {
    char digits[16];
    int n = 0;
    bool negative = v < 0;
    // Negating in unsigned arithmetic also works for the lowest int, whose positive value does not
    // fit an int: -2147483648 becomes 2147483648u.
    unsigned u = negative ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
    // The digits come out lowest first, so 42 is stored as '2', '4' and written backwards below.
    // The loop tests at its end so that 0 still gives one digit.
    do {
      digits[n++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u != 0);
    if (negative) text("-");
    char one[2] = {0, 0};
    while (n > 0) {
      one[0] = digits[--n];
      text(one);
    }
  }
  void line(const char* label, const char* value) {
    text(label);
    text(value != nullptr ? value : "(null)");
    text("\n");
  }
  void line(const char* label, int value) {
    text(label);
    number(value);
    text("\n");
  }
};

class Bytes final : public CMachineDataOutput, public CMachineDataInput {
 public:
  void Write(void* pbuf, int const numbytes) override {
    auto p = static_cast<unsigned char const*>(pbuf);
    for (int i = 0; i < numbytes && size < static_cast<int>(sizeof data); ++i) data[size++] = p[i];
  }
  // As a host's reader: zeros past the end.
  void Read(void* pbuf, int const numbytes) override {
    auto p = static_cast<unsigned char*>(pbuf);
    for (int i = 0; i < numbytes; ++i) p[i] = pos < size ? data[pos++] : 0;
  }
  unsigned char data[1024];
  int size = 0;
  int pos = 0;
};

// The whole table; the peer callbacks give nothing (as Buzztrax's), and
// GetNearestWaveLevel(-1, -1) hands out an object of the host's own.
class Callbacks final : public TwQuietCallbacks {
 public:
  void MessageBox(char const*) override { ++messages; }
  CWaveLevel const* GetNearestWaveLevel(int const i, int const note) override {
    return i == -1 && note == -1 ? reinterpret_cast<CWaveLevel const*>(&kitObject) : nullptr;
  }
  void SetMachineInterfaceEx(CMachineInterfaceEx* pex) override { ex = pex; }
  CMachine* GetThisMachine() override { return &record; }
  void ControlChange(CMachine*, int, int, int, int) override { ++controlChanges; }
  void SetEventHandler(CMachine* pmac, BEventType event, EVENT_HANDLER_PTR h, void*) override {
    if (pmac == &record && event == DoubleClickMachine) handler = h;
  }

  CMachine record;
  EVENT_HANDLER_PTR handler = nullptr;
  CMachineInterfaceEx* ex = nullptr;
  int controlChanges = 0;
  int messages = 0;
  unsigned char kitObject[64] = {};
};

// The master info and the callbacks are set before Init so that the machine can use them there. It
// keeps both pointers, so cb and master must outlive it. Null data starts a fresh machine.
CMachineInterface* start(CreateMachineFunc create, Callbacks& cb, CMasterInfo& master,
                         CMachineDataInput* data) {
  CMachineInterface* mi = create();
  if (mi == nullptr) return nullptr;
  mi->pMasterInfo = &master;
  mi->pCB = &cb;
  mi->Init(data);
  mi->SetNumTracks(1);
  return mi;
}

}  // namespace

extern "C" int twMicrosoftHostRun(GetInfoFunc getInfo, CreateMachineFunc create, char* out,
                                  int outSize) {
  Report r{out, out + outSize};
  *out = 0;
  CMachineInfo const* info = getInfo();
  r.line("version ", info->Version);
  r.line("name ", info->Name);
  r.line("global parameters ", info->numGlobalParameters);
  r.line("first parameter ", info->Parameters[0]->Name);

  CMasterInfo master{126, 4, 44100, 5250, 0, 8.4f};
  Callbacks cb;
  CMachineInterface* mi = start(create, cb, master, nullptr);
  if (mi == nullptr) return 1;
  r.line("extension installed ", cb.ex != nullptr ? 1 : 0);
  r.line("automation offered ", machineAutomation(mi) != nullptr ? 1 : 0);
  r.line("ex describes parameter 0 ", cb.ex != nullptr ? cb.ex->DescribeParam(0) : "(no ex)");
  r.line("double click handled ", cb.handler != nullptr ? (mi->*cb.handler)(nullptr) : -1);
  r.line("scale 0 ", mi->DescribeValue(0, 0));
  r.line("root 9 ", mi->DescribeValue(1, 9));
  r.line("greeting ", mi->DescribeValue(47056, 0));
  static float samples[2 * MAX_BUFFER_LENGTH];
  r.line("work ", mi->WorkMonoToStereo(samples, samples, MAX_BUFFER_LENGTH, WM_WRITE) ? 1 : 0);
  mi->Tick();
  r.line("track muted ", mi->IsTrackMuted(0) ? 1 : 0);
  Bytes saved;
  mi->Save(&saved);
  r.line("saved bytes ", saved.size);
  delete mi;  // the scalar deleting destructor, slot 0

  // The saved data loads into a new machine, which saves the same bytes.
  Callbacks cb2;
  mi = start(create, cb2, master, &saved);
  if (mi == nullptr) return 1;
  Bytes again;
  mi->Save(&again);
  bool same = again.size == saved.size;
  for (int i = 0; same && i < saved.size; ++i) same = again.data[i] == saved.data[i];
  r.line("reloaded saves the same ", same ? 1 : 0);
  delete mi;
  r.line("control changes ", cb.controlChanges + cb2.controlChanges);
  r.line("host message boxes ", cb.messages + cb2.messages);
  return 0;
}
