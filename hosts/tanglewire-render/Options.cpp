// SPDX-License-Identifier: GPL-3.0-or-later
#include "Options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace twr {
namespace {

// Turns the argument list into one Options value in two stages: a loop that handles each argument
// by itself, then checks on combinations, which need the whole line to have been seen. Numbers go
// through two strict converters that accept a text only if it is used up to its end and lies in
// range, and that leave their output alone on failure. The first problem found ends parsing with
// its reason in the error string, so the options are meaningful only after success. Files are not
// opened here; paths are just stored.
bool toInt(const std::string& text, long low, long high, int& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (errno || *end || v < low || v > high) return false;
  out = int(v);
  return true;
}

// Follows the same rules as toInt, and also refuses "nan" and "inf", which strtod itself accepts.
bool toDouble(const std::string& text, double low, double high, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  if (errno || *end || !std::isfinite(v) || v < low || v > high) return false;
  out = v;
  return true;
}

}  // namespace

// The defaults quoted in this text repeat the initial values in Options, and the ranges and names
// repeat parseOptions, so a change there needs one here too.
const char* usageText() {
  return "usage: tanglewire-render [SONG.mid -o OUT.wav] [options]\n"
         "  -o, --output FILE        WAV file to write (needs a song)\n"
         "  --plugin PATH            plug-in library (default: the build's or the installed tanglewire-vs.so)\n"
         "  --lv2 URI                render the LV2 plug-in URI through lilv instead\n"
         "  --preset FILE            (--lv2) apply an LV2 preset file\n"
         "  --info                   print identity, pins, parameters and programs\n"
         "  --program N|NAME         select a program by index or by name\n"
         "  --sustain                switch the sustain pedal (controller 64) on\n"
         "  --scl FILE [--kbm FILE]  play in a Scala tuning, with a keyboard mapping\n"
         "  --param NAME|INDEX=V     set a parameter to V (0 to 1); may repeat\n"
         "  --rate HZ                sample rate (default 44100)\n"
         "  --block FRAMES           block size (default 512)\n"
         "  --tail SECONDS           ring-out after the song (default 2)\n"
         "  --max-seconds SECONDS    refuse songs longer than this (default 3600)\n"
         "  --format float|24|16     WAV sample format (default float)\n"
         "  --fxp FILE / --fxb FILE  load a program / a bank before rendering\n"
         "  --save-fxp FILE          write the current program\n"
         "  --save-fxb FILE          write the whole bank\n"
         "  --chunks                 save the plug-in's opaque chunk forms instead\n"
         "  --sha256                 print the SHA-256 of the rendered float samples\n"
         "  --editor-png FILE        write a picture of the editor\n"
         "  --plot FILE              write a picture of the render: waveforms and spectrogram (PNG)\n"
         "  -q, --quiet              no progress bar, no summary\n"
         "  -h, --help               this text\n"
         "  --version                print the version\n";
}

// Most repeated options simply overwrite the earlier value; --param adds to a list, and a second
// song is an error.
bool parseOptions(const std::vector<std::string>& args, Options& o, std::string& error) {
  // Starts from the defaults, so nothing set in the caller's object before the call survives.
  o = Options{};
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::string value;
    bool hasInlineValue = false;
    if (arg.rfind("--", 0) == 0) {
      // Splits at the first '=', so "--param=Gain=0.5" becomes "--param" with the value
      // "Gain=0.5". Short options are not split: "-o=x.wav" stays whole and ends as an unknown
      // option.
      const size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
        hasInlineValue = true;
      }
    }
    // Prefers the text after '=', else consumes the next argument by advancing the loop's own
    // index, so the loop does not see it again. That argument is taken even if it starts with a
    // dash: "-o --info" names an output file "--info".
    auto takeValue = [&](std::string& out) {
      if (hasInlineValue) {
        out = value;
        return true;
      }
      if (i + 1 >= args.size()) {
        error = "option " + arg + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    // Makes "--quiet=0" an error instead of letting it switch quiet on.
    auto noValue = [&]() {
      if (hasInlineValue) {
        error = "option " + arg + " takes no value";
        return false;
      }
      return true;
    };

    // Holds the raw text of a value that needs converting, so that the error message can quote it
    // as typed.
    std::string v;
    if (arg == "-h" || arg == "--help") {
      if (!noValue()) return false;
      o.help = true;
    } else if (arg == "--version") {
      if (!noValue()) return false;
      o.version = true;
    } else if (arg == "--info") {
      if (!noValue()) return false;
      o.info = true;
    } else if (arg == "--sha256") {
      if (!noValue()) return false;
      o.printSha256 = true;
    } else if (arg == "--chunks") {
      if (!noValue()) return false;
      o.saveChunks = true;
    } else if (arg == "-q" || arg == "--quiet") {
      if (!noValue()) return false;
      o.quiet = true;
    } else if (arg == "-o" || arg == "--output") {
      if (!takeValue(o.outPath)) return false;
    } else if (arg == "--plugin") {
      if (!takeValue(o.pluginPath)) return false;
    } else if (arg == "--program" || arg == "--program-name") {
      if (!takeValue(o.program)) return false;
      // An empty string means that no program was chosen, so "--program=" has to be refused here
      // or it would pass unnoticed.
      if (o.program.empty()) {
        error = "--program needs an index or a name";
        return false;
      }
    } else if (arg == "--sustain") {
      if (!noValue()) return false;
      o.sustain = true;
    } else if (arg == "--scl") {
      if (!takeValue(o.sclPath)) return false;
    } else if (arg == "--kbm") {
      if (!takeValue(o.kbmPath)) return false;
    } else if (arg == "--lv2") {
      if (!takeValue(o.lv2Uri)) return false;
      if (o.lv2Uri.empty()) {
        error = "--lv2 needs a plug-in URI";
        return false;
      }
    } else if (arg == "--preset") {
      if (!takeValue(o.presetPath)) return false;
    } else if (arg == "--fxp") {
      if (!takeValue(o.fxpPath)) return false;
    } else if (arg == "--fxb") {
      if (!takeValue(o.fxbPath)) return false;
    } else if (arg == "--save-fxp") {
      if (!takeValue(o.saveFxpPath)) return false;
    } else if (arg == "--save-fxb") {
      if (!takeValue(o.saveFxbPath)) return false;
    } else if (arg == "--editor-png") {
      if (!takeValue(o.editorPngPath)) return false;
    } else if (arg == "--plot") {
      if (!takeValue(o.plotPath)) return false;
    } else if (arg == "--rate") {
      if (!takeValue(v)) return false;
      if (!toInt(v, 8000, 384000, o.sampleRate)) {
        error = "--rate " + v + ": expected a whole number of Hz from 8000 to 384000";
        return false;
      }
    } else if (arg == "--block") {
      if (!takeValue(v)) return false;
      if (!toInt(v, 1, 16384, o.blockSize)) {
        error = "--block " + v + ": expected a whole number of frames from 1 to 16384";
        return false;
      }
    } else if (arg == "--tail") {
      if (!takeValue(v)) return false;
      if (!toDouble(v, 0.0, 600.0, o.tailSeconds)) {
        error = "--tail " + v + ": expected seconds from 0 to 600";
        return false;
      }
    } else if (arg == "--max-seconds") {
      if (!takeValue(v)) return false;
      if (!toDouble(v, 0.0, 86400.0, o.maxSeconds)) {
        error = "--max-seconds " + v + ": expected seconds from 0 to 86400";
        return false;
      }
    } else if (arg == "--format") {
      if (!takeValue(v)) return false;
      if (!parseSampleFormat(v, o.format)) {
        error = "--format " + v + ": expected float, 24 or 16";
        return false;
      }
    } else if (arg == "--param") {
      if (!takeValue(v)) return false;
      // Splits at the last '=', so a parameter name may itself contain one: "A=B=0.5" gives the
      // key "A=B" and the value 0.5. A missing name (position 0) is refused.
      const size_t eq = v.rfind('=');
      if (eq == std::string::npos || eq == 0) {
        error = "--param " + v + ": expected NAME=VALUE or INDEX=VALUE";
        return false;
      }
      ParamSetting p;
      p.key = v.substr(0, eq);
      double d = 0;
      const std::string number = v.substr(eq + 1);
      if (!toDouble(number, -HUGE_VAL, HUGE_VAL, d)) {
        error = "--param " + v + ": \"" + number + "\" is not a number";
        return false;
      }
      if (d < 0.0 || d > 1.0) {
        error = "--param " + v + ": value " + number + " is outside 0 to 1";
        return false;
      }
      p.value = float(d);
      o.params.push_back(p);
    } else if (arg.size() > 1 && arg[0] == '-') {
      error = "unknown option " + arg;
      return false;
    } else {
      if (!o.midiPath.empty()) {
        error = "more than one song given (" + o.midiPath + ", " + arg + ")";
        return false;
      }
      o.midiPath = arg;
    }
  }
  // Help and version need no song or output, so they skip the combination checks. A malformed
  // option elsewhere on the line has still failed in the loop.
  if (o.help || o.version) return true;
  if (!o.kbmPath.empty() && o.sclPath.empty()) {
    error = "--kbm needs a scale: add --scl FILE";
    return false;
  }
  if (!o.midiPath.empty() && o.outPath.empty()) {
    error = "no output file: add -o OUT.wav";
    return false;
  }
  // Without a song neither a WAV file nor a plot can be made; the message names the plot only when
  // no output file was given.
  if (o.midiPath.empty() && (!o.outPath.empty() || !o.plotPath.empty())) {
    error = o.outPath.empty() ? "--plot needs a song to render" : "an output file needs a song to render";
    return false;
  }
  // Lists what counts as work without a song. Options such as --rate or --sha256 do not, so giving
  // only those ends here.
  if (o.midiPath.empty() && !o.info && o.saveFxpPath.empty() && o.saveFxbPath.empty() &&
      o.editorPngPath.empty()) {
    error = "nothing to do: give a song and -o, or --info, --save-fxp, --save-fxb, --editor-png";
    return false;
  }
  return true;
}

}  // namespace twr
