// SPDX-License-Identifier: GPL-3.0-or-later
// The render tool's command line.
#pragma once

#include <string>
#include <vector>

#include "WavWriter.h"

namespace twr {

struct ParamSetting {
  std::string key;   // a parameter name or index, resolved against the plug-in
  float value = 0;   // 0 to 1
};

struct Options {
  std::string midiPath;
  std::string outPath;
  std::string pluginPath;  // empty: the build's plug-in next to this tool
  std::string program;     // index or name; empty keeps the plug-in's choice
  std::string fxpPath, fxbPath, saveFxpPath, saveFxbPath, editorPngPath;
  std::string lv2Uri;      // non-empty: render an LV2 plug-in through lilv instead
  std::string presetPath;  // an LV2 preset file to apply (with lv2Uri)
  std::string plotPath;    // picture of the render (needs a song)
  std::vector<ParamSetting> params;
  std::string sclPath, kbmPath;  // a Scala tuning (and its keyboard mapping)
  bool sustain = false;          // the sustain pedal switched on
  int sampleRate = 44100;
  int blockSize = 512;
  double tailSeconds = 2.0;
  double maxSeconds = 3600.0;
  SampleFormat format = SampleFormat::Float32;
  bool info = false;
  bool help = false;
  bool version = false;
  bool printSha256 = false;
  bool saveChunks = false;
  bool quiet = false;
};

// Exit codes of the tool.
enum ExitCode : int {
  kExitOk = 0,
  kExitFailure = 1,     // the plug-in misbehaved, the editor snapshot failed
  kExitUsage = 2,       // bad option or value, unknown parameter or program
  kExitBadInput = 3,    // MIDI or preset file missing, corrupt or refused
  kExitNoPlugin = 4,    // the plug-in library could not be loaded
  kExitBadOutput = 5,   // an output file could not be written
};

// Parses argv[1..]; false with a one-line reason on error.
bool parseOptions(const std::vector<std::string>& args, Options& options, std::string& error);

const char* usageText();

}  // namespace twr
