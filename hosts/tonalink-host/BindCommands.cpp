// SPDX-License-Identifier: GPL-3.0-or-later
// Script commands that bind a machine to a target parameter through the
// machine's automation extension (the calls its assignment dialog makes),
// and read peer reports.
#include <cstring>

#include "Host.h"
#include "MachineAutomation.h"
#include "ScriptCommands.h"

namespace {

// Lets scripts bind a machine to a target's parameter, undo or print that binding, list a target's
// parameters and run a probe. The four automation commands start with this lookup, which yields
// both the machine, for its name in the output, and its automation interface, or null when either
// is missing. Results go to the host's output stream, and a handler returns false when a lookup or
// argument check fails. The table at the end ties command names to handlers and argument counts;
// handlers index args without checking, so they depend on those minimum counts.
CMachineAutomation* automationOf(ScriptContext& ctx, const std::string& name, CMachine*& m,
                                 std::string& error) {
  m = machineArg(ctx, name, error);
  if (m == nullptr) return nullptr;
  CMachineAutomation* a = machineAutomation(m->iface);
  if (a == nullptr) error = name + " cannot be bound by a script";
  return a;
}

// Prints each Write it receives as one indented line. It keeps a reference to the stream, which
// must outlive it.
class LinePrinter final : public CMachineDataOutput {
public:
  explicit LinePrinter(std::ostream& out) : out(out) {}
  void Write(void* pbuf, int const numbytes) override {
    if (pbuf == nullptr || numbytes <= 0) return;
    auto text = static_cast<char const*>(pbuf);
    // Stops at the first NUL or after numbytes, whichever comes first, so a counted terminator is
    // not printed and an unterminated buffer is not overrun.
    out << "  " << std::string(text, strnlen(text, static_cast<size_t>(numbytes))) << "\n";
  }
  std::ostream& out;
};

bool cmdBind(ScriptContext& ctx, const ScriptArgs& args, std::string& error) {
  CMachine* m = nullptr;
  CMachineAutomation* a = automationOf(ctx, args[0], m, error);
  if (a == nullptr) return false;
  // An unknown target does not fail the command: the output notes it and goes on to describe the
  // assignment.
  bool known = a->Assign(args[1].c_str(), args[2].c_str());
  ctx.host.out() << "bind " << m->name << " to " << args[1] << " \"" << args[2] << "\": "
                 << (known ? "" : "no such machine, ") << a->DescribeAssignment() << "\n";
  return true;
}

bool cmdUnbind(ScriptContext& ctx, const ScriptArgs& args, std::string& error) {
  CMachine* m = nullptr;
  CMachineAutomation* a = automationOf(ctx, args[0], m, error);
  if (a == nullptr) return false;
  a->Deassign();
  // Described after the removal, so the line shows the resulting state.
  ctx.host.out() << "unbind " << m->name << ": " << a->DescribeAssignment() << "\n";
  return true;
}

bool cmdAssignment(ScriptContext& ctx, const ScriptArgs& args, std::string& error) {
  CMachine* m = nullptr;
  CMachineAutomation* a = automationOf(ctx, args[0], m, error);
  if (a == nullptr) return false;
  ctx.host.out() << "assignment of " << m->name << ": " << a->DescribeAssignment() << "\n";
  return true;
}

bool cmdParams(ScriptContext& ctx, const ScriptArgs& args, std::string& error) {
  CMachine* m = nullptr;
  CMachineAutomation* a = automationOf(ctx, args[0], m, error);
  if (a == nullptr) return false;
  int flags = 0x34;
  // The flags are optional, so the size test must come before args[2] is read.
  if (args.size() > 2 && !parseInt(args[2], flags)) {
    error = "bad flags " + args[2];
    return false;
  }
  ctx.host.out() << "parameters of " << args[1] << " for " << m->name << ":\n";
  LinePrinter printer(ctx.host.out());
  a->ListParameters(args[1].c_str(), flags, &printer);
  return true;
}

bool cmdProbe(ScriptContext& ctx, const ScriptArgs& args, std::string& error) {
  CMachine* p = machineArg(ctx, args[0], error);
  if (p == nullptr) return false;
  // Checked here because a CMachine pointer alone does not tell a probe from other machines.
  if (p->type != "probe") {
    error = args[0] + " is not a probe machine";
    return false;
  }
  ctx.host.out() << "probe " << args[0] << " asks " << args[1] << "\n";
  probeMachine(p, args[1]);
  return true;
}

// The two numbers are the fewest and most arguments, not counting the command name: params takes 2
// or 3, which is why cmdParams tests for a third.
ScriptCommandRegistration bindCommands{
    {"bind", "NAME TARGET ENTRY", 3, 3, cmdBind,
     "bind to the parameter-list ENTRY (e.g. \"[T] 0: Note\") of machine TARGET"},
    {"unbind", "NAME", 1, 1, cmdUnbind, "remove the binding (De-assign)"},
    {"assignment", "NAME", 1, 1, cmdAssignment, "print the current assignment"},
    {"params", "NAME TARGET [FLAGS]", 2, 3, cmdParams,
     "print TARGET's parameter-list entries (flags as listParameters, default 0x34)"},
    {"probe", "PROBE NAME", 2, 2, cmdProbe, "a probe machine reads NAME's peer report"},
};

}  // namespace
