// SPDX-License-Identifier: GPL-3.0-or-later
// What a machine's assignment dialog does, offered to our own host and tests
// that script a machine without its dialogs. It is no part of the hosts'
// interface: a host reaches it only by asking DescribeValue for parameter
// kAutomationQuery with the value kAutomationKey, which no host does (hosts
// ask for the machine's own parameter numbers). The answer is an
// AutomationAnswer; it starts with a terminated text, so a host that printed
// it would print that text. Calls run on the host's user-interface thread.
#pragma once

#include "MachineInterface.h"

inline constexpr int kAutomationQuery = 47058;
inline constexpr int kAutomationKey = 0x544C4B41;  // "TLKA"
inline constexpr char kAutomationText[] = "Tonalink automation";

class CMachineAutomation {
public:
  // Binds to the parameter named by a parameter-list entry text of the
  // machine called machineName; false when there is no such machine.
  virtual bool Assign(char const* machineName, char const* entryText) = 0;
  virtual void Deassign() = 0;
  virtual char const* DescribeAssignment() = 0;
  // Writes each parameter-list entry of the named machine (with its 0) to
  // out, as the dialog lists them for these flags; returns the count.
  virtual int ListParameters(char const* machineName, int flags,
                             CMachineDataOutput* out) = 0;

protected:
  ~CMachineAutomation() = default;
};

struct AutomationAnswer {
  char text[sizeof kAutomationText] = {};
  CMachineAutomation* automation = nullptr;
};

// The machine's automation, or null when it offers none.
inline CMachineAutomation* machineAutomation(CMachineInterface* mi) {
  if (mi == nullptr) return nullptr;
  auto answer =
      reinterpret_cast<AutomationAnswer const*>(mi->DescribeValue(kAutomationQuery, kAutomationKey));
  if (answer == nullptr) return nullptr;
  for (unsigned i = 0; i < sizeof kAutomationText; ++i)
    if (answer->text[i] != kAutomationText[i]) return nullptr;
  return answer->automation;
}
