// SPDX-License-Identifier: GPL-3.0-or-later
// Script commands for songs: machines, values, ticks, saving and loading,
// commands and value texts.
#include <initializer_list>
#include <iostream>

#include "Host.h"
#include "ScriptCommands.h"
#include "Windows.h"

namespace {

// Implements the core song commands of the script language as free functions and registers them in
// one table at the end. A command function gets the script context, its words without the command
// name, and an error string. It returns false with a reason in that string when it fails, and
// otherwise writes its results to the host's output stream. Words are turned into machines,
// parameter numbers and values by small shared helpers first, and only then is the host or the
// machine's interface called. The song itself is held by the host; these functions keep no state
// between calls, though the debug-output option leaves a sink installed after it returns.
const char* typeName(CMPType t) {
  switch (t) {
    case pt_note: return "note";
    case pt_switch: return "switch";
    case pt_byte: return "byte";
    case pt_word: return "word";
  }
  return "?";
}

// Makes a machine's text fit on one line of plain ASCII output. A null pointer gives the bare word
// null, without quotes, so it can be told apart from a text that reads "null". Quotes and
// backslashes get a backslash in front, a line break becomes \n, and other control or non-ASCII
// bytes become two hex digits.
std::string quoted(const char* s) {
  if (s == nullptr) return "null";
  std::string out = "\"";
  for (const char* p = s; *p; ++p) {
    // Plain char may be signed, and a byte such as 0xE9 would then be negative: it would become a
    // huge index in the shift below instead of a table position.
    unsigned char c = static_cast<unsigned char>(*p);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      static const char hex[] = "0123456789ABCDEF";
      out += "\\x";
      // High four bits first, then the low four: 0xE9 gives hex[14] and hex[9], so the text reads
      // \xE9.
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

void printInfo(std::ostream& out, CMachineInfo const* info) {
  // std::hex stays set on a stream until it is changed, so std::dec has to follow the flags or the
  // counts after them would print in hexadecimal too.
  out << "Type " << info->Type << "\nVersion " << info->Version << "\nFlags 0x" << std::hex
      << info->Flags << std::dec << "\nminTracks " << info->minTracks << "\nmaxTracks "
      << info->maxTracks << "\nnumGlobalParameters " << info->numGlobalParameters
      << "\nnumTrackParameters " << info->numTrackParameters << "\n";
  // Parameters is one array with the global parameters first and the track parameters behind them.
  // The loop numbers the two groups separately: with 2 globals and 3 track parameters, entry 3
  // prints as "track 1".
  int n = info->numGlobalParameters + info->numTrackParameters;
  for (int i = 0; i < n; ++i) {
    CMachineParameter const* p = info->Parameters[i];
    out << (i < info->numGlobalParameters ? "global " : "track ")
        << (i < info->numGlobalParameters ? i : i - info->numGlobalParameters) << ": "
        << typeName(p->Type) << " " << quoted(p->Name) << " " << quoted(p->Description)
        << " min " << p->MinValue << " max " << p->MaxValue << " none " << p->NoValue
        << " flags " << p->Flags << " default " << p->DefValue << "\n";
  }
  out << "numAttributes " << info->numAttributes << "\n";
  for (int i = 0; i < info->numAttributes; ++i) {
    CMachineAttribute const* a = info->Attributes[i];
    out << "attribute " << i << ": " << quoted(a->Name) << " min " << a->MinValue << " max "
        << a->MaxValue << " default " << a->DefValue << "\n";
  }
  out << "Name " << quoted(info->Name) << "\nShortName " << quoted(info->ShortName)
      << "\nAuthor " << quoted(info->Author) << "\nCommands " << quoted(info->Commands) << "\n";
}

// With no argument this describes the library's own machine, otherwise the named type. The error
// text comes from loadLibrary when loading fails and from here when the type is unknown.
bool cmdInfo(ScriptContext& ctx, const ScriptArgs& args, std::string& error) {
  CMachineInfo const* info = nullptr;
  if (args.empty()) {
    if (!ctx.host.loadLibrary(error)) return false;
    info = ctx.host.libraryInfo();
  } else {
    MachineType const* t = ctx.host.findType(args[0]);
    // Only the library's own type needs the library, so the other types can be described without
    // loading it.
    if (args[0] == "tonalink" && !ctx.host.loadLibrary(error)) return false;
    t = ctx.host.findType(args[0]);
    if (t == nullptr) {
      error = "unknown machine type " + args[0];
      return false;
    }
    info = t->info;
  }
  printInfo(ctx.host.out(), info);
  return true;
}

// The script gives NAME TYPE but create takes the type first, hence the swapped arguments. A
// failure is explained by create through the error string.
bool cmdMachine(ScriptContext& ctx, const ScriptArgs& args, std::string& error) {
  if (ctx.host.create(args[1], args[0], nullptr, error) == nullptr) return false;
  ctx.host.out() << "machine " << args[0] << " (" << args[1] << ")\n";
  return true;
}

bool cmdMachines(ScriptContext& ctx, const ScriptArgs&, std::string&) {
  for (CMachine* m : ctx.host.machines())
    ctx.host.out() << "  " << m->name << " (" << m->type << ", " << m->info->Name << ")\n";
  return true;
}

bool cmdDelete(ScriptContext& ctx, const ScriptArgs& args, std::string& error) {
  if (!ctx.host.remove(args[0])) {
    error = "no machine named " + args[0];
    return false;
  }
  ctx.host.out() << "deleted " << args[0] << "\n";
  return true;
}

bool cmdRename(ScriptContext& ctx, const ScriptArgs& args, std::string& error) {
  CMachine* m = machineArg(ctx, args[0], error);
  if (m == nullptr) return false;
  // The search covers the whole song, including the machine being renamed, so giving a machine the
  // name it already has is refused as well.
  if (ctx.host.find(args[1]) != nullptr) {
    error = "there is already a machine named " + args[1];
    return false;
  }
  m->name = args[1];
  ctx.host.out() << "renamed " << args[0] << " to " << args[1] << "\n";
  return true;
}

// Every argument from `first` on, as a number into each of `values` in turn.
bool numberArgs(const ScriptArgs& args, size_t first, std::initializer_list<int*> values) {
  // The caller must make sure that args holds enough words: three values from 1 on read args[1] to
  // args[3]. Reading stops at the first word that is no number, with the earlier values already
  // stored, and no error text is set because each caller words its own.
  for (int* value : values)
    if (!parseInt(args[first++], *value)) return false;
  return true;
}

// NAME PARAM VALUE: a machine, one of its global parameters (by number or
// name) and a number.
bool globalValueArgs(ScriptContext& ctx, const ScriptArgs& args, CMachine*& m, int& index,
                     int& value, std::string& error) {
  // The two lookups fill in the error themselves; only a bad number is reported here. The outputs
  // are fit for use only when the result is true, as m may be set even though a later word failed.
  m = machineArg(ctx, args[0], error);
  if (m == nullptr || !globalParamArg(m, args[1], index, error)) return false;
  if (!parseInt(args[2], value)) {
    error = "not a number: " + args[2];
    return false;
  }
  return true;
}

bool cmdSet(ScriptContext& ctx, const ScriptArgs& args, std::string& error) {
  CMachine* m = nullptr;
  int index = 0, value = 0;
  // The && keeps setGlobal from running with a null machine or an unparsed value.
  return globalValueArgs(ctx, args, m, index, value, error) &&
         ctx.host.setGlobal(m, index, value, error);
}

bool cmdTrack(ScriptContext& ctx, const ScriptArgs& args, std::string& error) {
  CMachine* m = machineArg(ctx, args[0], error);
  int track = 0, param = 0, value = 0;
  if (m == nullptr) return false;
  if (!numberArgs(args, 1, {&track, &param, &value})) {
    error = "track, parameter and value must be numbers";
    return false;
  }
  return ctx.host.setTrack(m, track, param, value, error);
}

bool cmdAttr(ScriptContext& ctx, const ScriptArgs& args, std::string& error) {
  CMachine* m = machineArg(ctx, args[0], error);
  int index = 0, value = 0;
  if (m == nullptr) return false;
  if (!numberArgs(args, 1, {&index, &value})) {
    error = "attribute and value must be numbers";
    return false;
  }
  return ctx.host.setAttribute(m, index, value, error);
}

// Leaves n at 1 when the word is absent. Counts from 0 to 100000 are accepted; 0 is valid and
// makes the tick loop run no times.
bool countArg(const ScriptArgs& args, size_t at, int& n, std::string& error) {
  n = 1;
  if (args.size() > at && (!parseInt(args[at], n) || n < 0 || n > 100000)) {
    error = "bad tick count " + args[at];
    return false;
  }
  return true;
}

// [COUNT] ticks, each followed by work calls when `work` is set.
bool ticks(ScriptContext& ctx, const ScriptArgs& args, bool work, std::string& error) {
  int n = 1;
  if (!countArg(args, 0, n, error)) return false;
  for (int i = 0; i < n; ++i) ctx.host.tick(work);
  return true;
}

bool cmdTick(ScriptContext& ctx, const ScriptArgs& args, std::string& error) {
  return ticks(ctx, args, true, error);
}

bool cmdTickOnly(ScriptContext& ctx, const ScriptArgs& args, std::string& error) {
  return ticks(ctx, args, false, error);
}

bool cmdWork(ScriptContext& ctx, const ScriptArgs&, std::string&) {
  ctx.host.work();
  return true;
}

bool cmdLive(ScriptContext& ctx, const ScriptArgs& args, std::string& error) {
  CMachine* m = nullptr;
  int index = 0, value = 0;
  return globalValueArgs(ctx, args, m, index, value, error) &&
         ctx.host.liveEdit(m, index, value, error);
}

bool cmdRamp(ScriptContext& ctx, const ScriptArgs& args, std::string& error) {
  CMachine* m = machineArg(ctx, args[0], error);
  int index = 0, from = 0, to = 0, step = 0;
  if (m == nullptr || !globalParamArg(m, args[1], index, error)) return false;
  // A step of zero or less would never carry the loop below past its end, so it is refused before
  // anything is changed.
  if (!numberArgs(args, 2, {&from, &to, &step}) || step <= 0) {
    error = "ramp needs numbers from, to and a positive step";
    return false;
  }
  // Both ends count, but the last value is reached only if the step lands on it: 0 to 10 by 4
  // gives 0, 4 and 8. When from is above to, nothing runs and the command still succeeds. Where
  // long is wider than int, the final addition cannot overflow for an end near the largest int.
  for (long v = from; v <= to; v += step) {
    // Printed before the value is set, so output from the tick appears under the value that caused
    // it, and a refused value is the last one shown. Ticks already run are not undone.
    ctx.host.out() << m->name << "." << m->info->Parameters[index]->Name << " = " << v << "\n";
    if (!ctx.host.setGlobal(m, index, static_cast<int>(v), error)) return false;
    ctx.host.tick(true);
  }
  return true;
}

bool cmdSave(ScriptContext& ctx, const ScriptArgs& args, std::string& error) {
  if (!ctx.host.saveSong(args[0], error)) return false;
  ctx.host.out() << "saved " << args[0] << "\n";
  return true;
}

bool cmdLoad(ScriptContext& ctx, const ScriptArgs& args, std::string& error) {
  if (!ctx.host.loadSong(args[0], error)) return false;
  ctx.host.out() << "loaded " << args[0] << " (" << ctx.host.machines().size()
                 << " machines)\n";
  return true;
}

bool cmdNew(ScriptContext& ctx, const ScriptArgs&, std::string&) {
  ctx.host.clearSong();
  ctx.host.out() << "new song\n";
  return true;
}

bool cmdCommand(ScriptContext& ctx, const ScriptArgs& args, std::string& error) {
  CMachine* m = machineArg(ctx, args[0], error);
  int n = 0;
  if (m == nullptr) return false;
  if (!parseInt(args[1], n)) {
    error = "not a command number: " + args[1];
    return false;
  }
  // Written before the call so that anything the machine prints while running the command comes
  // after this line. The call runs on the script's own thread, and the script goes on only when it
  // returns.
  ctx.host.out() << "command " << m->name << " " << n << "\n";
  m->iface->Command(n);
  return true;
}

bool cmdDoubleClick(ScriptContext& ctx, const ScriptArgs& args, std::string& error) {
  CMachine* m = machineArg(ctx, args[0], error);
  if (m == nullptr) return false;
  // The handler is called only if one is set, and its own answer counts too: a handler that
  // returns false is reported as not handled. Either outcome is a successful command.
  bool handled = twHasEventHandler(m->doubleClick) &&
                 twCallEventHandler(m->iface, m->doubleClick, m->doubleClickParam);
  ctx.host.out() << "double click " << m->name << ": "
                 << (handled ? "handled by the machine"
                             : "not handled, the host would show its parameter window")
                 << "\n";
  return true;
}

bool cmdDescribe(ScriptContext& ctx, const ScriptArgs& args, std::string& error) {
  CMachine* m = machineArg(ctx, args[0], error);
  int param = 0, value = 0;
  if (m == nullptr) return false;
  if (!numberArgs(args, 1, {&param, &value})) {
    error = "parameter and value must be numbers";
    return false;
  }
  // The text may be a null pointer, which quoted prints as null. The parameter and value go to the
  // machine as given, so a script can also ask about numbers outside the declared range.
  ctx.host.out() << "describe " << m->name << " " << param << " " << value << " -> "
                 << quoted(m->iface->DescribeValue(param, value)) << "\n";
  return true;
}

bool cmdTexts(ScriptContext& ctx, const ScriptArgs& args, std::string& error) {
  CMachine* m = machineArg(ctx, args[0], error);
  int param = 0, from = 0, to = 0, step = 0;
  if (m == nullptr) return false;
  if (!numberArgs(args, 1, {&param, &from, &to, &step}) || step <= 0) {
    error = "texts needs numbers param, from, to and a positive step";
    return false;
  }
  // Steps like ramp, both ends included, but only asks for texts: no value is set and no tick
  // runs. The cast back to int loses nothing, since v lies between two ints.
  for (long v = from; v <= to; v += step)
    ctx.host.out() << "  " << m->name << " " << param << " " << v << ": "
                   << quoted(m->iface->DescribeValue(param, static_cast<int>(v))) << "\n";
  return true;
}

// The scale library as the machine describes it: every "Scale" value whose
// text names a scale.
bool cmdScales(ScriptContext& ctx, const ScriptArgs& args, std::string& error) {
  CMachine* m = machineArg(ctx, args[0], error);
  if (m == nullptr) return false;
  // Only the exact word count leaves out the list; any other second word is ignored.
  bool list = args.size() < 2 || args[1] != "count";
  std::vector<std::string> lines;
  // The scale is taken to be global parameter 0. A machine without global parameters leaves p
  // null, which skips the loop and reports 0 slots.
  CMachineParameter const* p = m->info->numGlobalParameters > 0 ? m->info->Parameters[0] : nullptr;
  for (int v = 0; p != nullptr && v <= p->MaxValue; ++v) {
    char const* text = m->iface->DescribeValue(0, v);
    if (text == nullptr) continue;
    // Copied at once, so the collected lines do not depend on how long the machine keeps the text
    // behind the pointer.
    std::string s = text;
    size_t colon = s.find(':');
    // A slot counts as named only if something follows the first colon. "3: Dorian" is kept, while
    // "3:" fails because colon + 1 is 2, which equals its size, and "3" has no colon at all.
    if (colon != std::string::npos && colon + 1 < s.size()) lines.push_back(s);
  }
  // The total goes out ahead of the names, which is why the lines are gathered first.
  ctx.host.out() << "named scale slots of " << m->name << ": " << lines.size() << "\n";
  if (list)
    for (const std::string& s : lines) ctx.host.out() << "  " << s << "\n";
  return true;
}

bool cmdEcho(ScriptContext& ctx, const ScriptArgs& args, std::string&) {
  for (size_t i = 0; i < args.size(); ++i) ctx.host.out() << (i ? " " : "") << args[i];
  ctx.host.out() << "\n";
  return true;
}

// The context must be the output stream's address, as cmdOption passes it; the cast has no way to
// check this.
void printDebugLine(void* context, const char* text) {
  *static_cast<std::ostream*>(context) << "  debug: " << text << "\n";
}

bool cmdOption(ScriptContext& ctx, const ScriptArgs& args, std::string& error) {
  // The value is checked before the option's name, so a wrong value is reported first and no
  // option changes.
  bool on = args[1] == "on";
  if (!on && args[1] != "off") {
    error = "option value must be on or off";
    return false;
  }
  if (args[0] == "record-interface") {
    ctx.host.options().recordInterface = on;
  } else if (args[0] == "debug-output") {
    ctx.host.options().debugOutput = on;
    if (on) {
      // The sink keeps the stream's address after this command returns, so the stream must stay
      // alive until the option is switched off, which clears both pointers.
      twSetDebugSink(printDebugLine, &ctx.host.out());
    } else {
      twSetDebugSink(nullptr, nullptr);
    }
  } else {
    error = "unknown option " + args[0];
    return false;
  }
  return true;
}

// Goes through the shared registry rather than the table below, so commands registered elsewhere,
// such as the dialog ones, are listed too.
bool cmdHelp(ScriptContext& ctx, const ScriptArgs&, std::string&) {
  for (const ScriptCommand* c : allScriptCommands())
    ctx.host.out() << "  " << c->name << " " << c->usage << "\n      " << c->help << "\n";
  return true;
}

// Being a namespace-scope object, this registers its entries during static initialisation. An
// entry holds name, usage, least and most argument counts, function and help text; the -1 of echo
// means no upper limit. The functions index args without testing its size, so the least count must
// cover every word they read unconditionally: ramp reads up to args[4] and needs 5. A function
// that starts using another word needs its counts and usage changed with it.
ScriptCommandRegistration coreCommands{
    {"info", "[TYPE]", 0, 1, cmdInfo, "print a machine type's description (default: the library's)"},
    {"machine", "NAME TYPE", 2, 2, cmdMachine,
     "place a machine: TYPE tonalink (the library), generic, triadlink or probe"},
    {"machines", "", 0, 0, cmdMachines, "list the song's machines"},
    {"delete", "NAME", 1, 1, cmdDelete, "remove a machine from the song"},
    {"rename", "NAME NEWNAME", 2, 2, cmdRename, "rename a machine"},
    {"set", "NAME PARAM VALUE", 3, 3, cmdSet,
     "global parameter (number or name) for the next tick"},
    {"track", "NAME TRACK PARAM VALUE", 4, 4, cmdTrack, "track parameter for the next tick"},
    {"attr", "NAME INDEX VALUE", 3, 3, cmdAttr, "set an attribute now"},
    {"tick", "[COUNT]", 0, 1, cmdTick, "tick every machine, then work every machine"},
    {"tickonly", "[COUNT]", 0, 1, cmdTickOnly, "tick every machine without work calls"},
    {"work", "", 0, 0, cmdWork, "one work call for every machine"},
    {"live", "NAME PARAM VALUE", 3, 3, cmdLive,
     "edit a value between ticks: the machine ticks alone at a non-zero PosInTick"},
    {"ramp", "NAME PARAM FROM TO STEP", 5, 5, cmdRamp, "one tick for each value"},
    {"save", "FILE", 1, 1, cmdSave, "save the song"},
    {"load", "FILE", 1, 1, cmdLoad, "replace the song by a saved one"},
    {"new", "", 0, 0, cmdNew, "empty the song"},
    {"command", "NAME NUMBER", 2, 2, cmdCommand, "run a machine menu command"},
    {"doubleclick", "NAME", 1, 1, cmdDoubleClick,
     "double-click a machine: its event handler, if it set one, answers"},
    {"describe", "NAME PARAM VALUE", 3, 3, cmdDescribe, "print a value text"},
    {"texts", "NAME PARAM FROM TO STEP", 5, 5, cmdTexts, "print the value texts of a range"},
    {"scales", "NAME [count]", 1, 2, cmdScales, "report the machine's scale library"},
    {"echo", "TEXT...", 0, -1, cmdEcho, "print the words"},
    {"option", "record-interface|debug-output on|off", 2, 2, cmdOption,
     "switch a host answer to the machines on or off"},
    {"help", "", 0, 0, cmdHelp, "list the commands"},
};

}  // namespace
