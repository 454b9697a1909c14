// SPDX-License-Identifier: GPL-3.0-or-later
// tonalink-host: runs a song script against the machine library.
//   tonalink-host [options] SCRIPT|-     run a script (- reads standard input)
//   tonalink-host [options] MODE ARGS... run a registered mode (e.g. --interactive)
// Options:
//   --module PATH        the machine library (default: the one built with the host,
//                        or for an installed host the one installed with it, whose
//                        folder then also stands for the host program's folder)
//   --program-dir DIR    folder that stands for the host program's folder; the
//                        scale file is DIR/gear/generators/scales.txt (Linux;
//                        on Windows the program's folder is the executable's)
//   --debug-output       print the machines' debugger output
//   --no-record-interface
//                        machine records hold no interface pointer where a
//                        machine looks (a host whose records differ)
#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <fstream>
#include <iostream>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>

#include "DialogDriverSlot.h"

// The machine libraries' dialogs reach this program's dialog drivers.
TW_MFC_DRIVER_SLOT_EXPORT
#endif

#include "Host.h"
#include "ScriptCommands.h"
#include "TanglewireVersion.h"
#include "Windows.h"

#ifndef TONALINK_DEFAULT_MODULE
#define TONALINK_DEFAULT_MODULE "Tonalink.so"
#endif

namespace {

// An installed host takes the module installed with it,
// <bin>/../TONALINK_INSTALLED_LIBDIR/Tonalink.so, and that folder, which holds
// gear/generators/scales.txt, as the host program's folder.
void useInstalledModule(HostOptions& options, bool programDirGiven) {
#if defined(TONALINK_INSTALLED_LIBDIR) && !defined(_WIN32)
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return;
  self[n] = 0;
  std::string dir(self);
  dir = dir.substr(0, dir.rfind('/')) + "/../" TONALINK_INSTALLED_LIBDIR;
  if (access((dir + "/Tonalink.so").c_str(), F_OK) != 0) return;
  options.modulePath = dir + "/Tonalink.so";
  if (!programDirGiven) twSetHostProgramDir(dir);
#else
  (void)options;
  (void)programDirGiven;
#endif
}

int printBox(void* context, const char* text, const char* caption, UINT type) {
  std::ostream& out = *static_cast<std::ostream*>(context);
  const char* icon = twIconName(type);
  out << "  message box \"" << caption << "\"" << (*icon ? " (" : "") << icon
      << (*icon ? ")" : "") << (type & MB_SYSTEMMODAL ? " system-modal" : "") << ":\n";
  std::string t = text;
  size_t start = 0;
  for (;;) {
    size_t nl = t.find('\n', start);
    out << "  | " << t.substr(start, nl - start) << "\n";
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return (type & 0xF) == MB_YESNO ? IDYES : IDOK;
}

void printDebug(void* context, const char* text) {
  *static_cast<std::ostream*>(context) << "  debug: " << text << "\n";
}

int usage(std::ostream& out = std::cerr, int code = 2) {
  out << "usage: tonalink-host [--module PATH] [--program-dir DIR] [--debug-output]\n"
               "                     [--no-record-interface] SCRIPT|-\n"
               "       tonalink-host --help | --version\n";
  for (const HostMode* m : allHostModes())
    out << "       tonalink-host [options] " << m->option << " " << m->usage << "\n";
  return code;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
  // The same bytes as on Linux: no carriage returns added to line ends.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  HostOptions options;
  options.modulePath = TONALINK_DEFAULT_MODULE;
  bool programDirGiven = false;
  std::vector<std::string> args(argv + 1, argv + argc);
  size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help") {
      return usage(std::cout, 0);
    } else if (a == "--version") {
      std::cout << "tonalink-host " TW_VERSION_STRING "\n";
      return 0;
    } else if (a == "--module" && i + 1 < args.size()) {
      options.modulePath = args[++i];
    } else if (a == "--program-dir" && i + 1 < args.size()) {
      if (!twSetHostProgramDir(args[++i])) {
        std::cerr << "tonalink-host: --program-dir: on Windows the program's folder is the "
                     "executable's own\n";
        return 2;
      }
      programDirGiven = true;
    } else if (a == "--debug-output") {
      options.debugOutput = true;
    } else if (a == "--no-record-interface") {
      options.recordInterface = false;
    } else {
      break;
    }
  }
  if (i >= args.size()) return usage();
  if (options.modulePath == TONALINK_DEFAULT_MODULE) useInstalledModule(options, programDirGiven);

  Host host(std::cout, options);
  twSetMessageBoxSink(printBox, &std::cout);
  if (options.debugOutput) twSetDebugSink(printDebug, &std::cout);

  int rc;
  if (const HostMode* mode = findHostMode(args[i])) {
    rc = mode->run(host, std::vector<std::string>(args.begin() + i + 1, args.end()));
  } else if (args[i].size() > 1 && args[i][0] == '-') {
    return usage();
  } else if (i + 1 != args.size()) {
    return usage();
  } else if (args[i] == "-") {
    rc = runScript(host, std::cin, "<stdin>");
  } else {
    std::ifstream in(args[i]);
    if (!in) {
      std::cerr << "tonalink-host: cannot read " << args[i] << "\n";
      return 2;
    }
    rc = runScript(host, in, args[i]);
  }
  host.clearSong();
  twSetMessageBoxSink(nullptr, nullptr);
  twSetDebugSink(nullptr, nullptr);
  return rc;
}
