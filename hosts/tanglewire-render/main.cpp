// SPDX-License-Identifier: GPL-3.0-or-later
// tanglewire-render: loads the synthesizer through its binary interface and
// renders a MIDI song to WAV, reports the plug-in, or moves presets.
// Single-threaded: main stands for the host's window and audio threads alike.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "EditorSnapshot.h"
#include "InfoTable.h"
#include "Lookup.h"
#include "Lv2Run.h"
#include "MusicianOptions.h"
#include "MidiFile.h"
#include "Options.h"
#include "OutputSink.h"
#include "Plot.h"
#include "PluginHost.h"
#include "PluginLoader.h"
#include "PresetIo.h"
#include "Progress.h"
#include "Renderer.h"
#include "Sha256.h"
#include "TanglewireVersion.h"
#include "WavWriter.h"

namespace {

using namespace twr;

int fail(int code, const std::string& message) {
  std::fprintf(stderr, "tanglewire-render: %s\n", message.c_str());
  return code;
}


int run(const Options& o) {
  std::string error;

  // Inputs first: a bad song is reported before anything is loaded.
  MidiSong song;
  RenderPlan plan;
  if (!o.midiPath.empty()) {
    if (!readMidiFile(o.midiPath, song, error)) return fail(kExitBadInput, error);
    plan = planRender(song, o.sampleRate, o.tailSeconds);
    if (plan.songSeconds > o.maxSeconds) {
      char text[160];
      std::snprintf(text, sizeof text, "%s lasts %.0f s, longer than the limit of %.0f s (--max-seconds)",
                    o.midiPath.c_str(), plan.songSeconds, o.maxSeconds);
      return fail(kExitBadInput, text);
    }
  }

  if (!o.lv2Uri.empty()) return runLv2(o, song, plan);

  const std::string pluginPath = o.pluginPath.empty() ? defaultPluginPath() : o.pluginPath;
  PluginHost host;
  if (!host.load(pluginPath, o.sampleRate, o.blockSize, error)) return fail(kExitNoPlugin, error);

  // Settings in this order: bank, program, program file, single parameters.
  if (!o.fxbPath.empty() && !loadBankFile(host, o.fxbPath, error)) return fail(kExitBadInput, error);
  if (!o.program.empty()) {
    int index = 0;
    if (!findProgram(host, o.program, index, error)) return fail(kExitUsage, error);
    host.setProgram(index);
  }
  if (!o.fxpPath.empty() && !loadProgramFile(host, o.fxpPath, error)) return fail(kExitBadInput, error);
  std::vector<int> indices;
  for (const ParamSetting& p : o.params) {  // all resolved before any is set
    int index = 0;
    if (!findParameter(host, p.key, index, error)) return fail(kExitUsage, error);
    indices.push_back(index);
  }
  for (size_t i = 0; i < indices.size(); ++i) host.setParameter(indices[i], o.params[i].value);
  if ((o.sustain || !o.sclPath.empty()) && !applyMusicianSettings(host, o, error))
    return fail(kExitBadInput, error);

  if (o.info) std::fputs(infoReport(host, pluginPath).c_str(), stdout);
  if (!o.saveFxpPath.empty() && !saveProgramFile(host, o.saveFxpPath, o.saveChunks, error))
    return fail(kExitBadOutput, error);
  if (!o.saveFxbPath.empty() && !saveBankFile(host, o.saveFxbPath, o.saveChunks, error))
    return fail(kExitBadOutput, error);
  if (!o.editorPngPath.empty()) {
    char why[512] = {0};
    if (!writeEditorPng(host.effect(), o.editorPngPath.c_str(), why, int(sizeof why)))
      return fail(kExitFailure, o.editorPngPath + ": " + why);
  }
  if (o.midiPath.empty()) return kExitOk;

  OutputSink sink;
  if (!sink.wav.open(o.outPath, o.sampleRate, host.numOutputs(), o.format, error))
    return fail(kExitBadOutput, error);
  if (!o.plotPath.empty())
    sink.plot = std::make_unique<RenderPlot>(plan.totalFrames, o.sampleRate, host.numOutputs());
  ProgressBar bar(stderr, !o.quiet);
  RenderStats stats;
  const bool rendered = renderSong(
      host, song, plan, sink, [&](uint64_t done, uint64_t total) { bar.update(done, total); },
      stats, error);
  bar.finish();
  if (!rendered) return fail(kExitBadOutput, error);
  if (!sink.wav.close(error)) return fail(kExitBadOutput, error);
  const std::string digest = sink.sha.hexDigest();
  if (!o.quiet) {
    printSummary(o.outPath, stats, o.sampleRate, host.numOutputs(), o.format);
  }
  if (o.printSha256) std::printf("sha256 %s\n", digest.c_str());
  if (sink.plot) {  // after the WAV, which stays written when the picture fails
    const std::string title = o.outPath.substr(o.outPath.rfind('/') + 1);
    if (!sink.plot->writePng(o.plotPath, title, error)) return fail(kExitBadOutput, error);
  }
  if (stats.nonFinite) return fail(kExitFailure, "the plug-in produced samples that are not finite");
  return kExitOk;
}

}  // namespace

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// The leak checker of this toolchain faults while it walks the plug-in's
// dynamic thread-local block, so thread-local roots are not walked. The
// loader's own records, which only thread-local storage points at, are then
// named here so they do not read as leaks, as is the font cache fontconfig
// keeps for the process once --plot has drawn text; every other heap leak is
// reported.
extern "C" const char* __lsan_default_options() { return "use_tls=0:print_suppressions=0"; }
extern "C" const char* __lsan_default_suppressions() {
  return "leak:_dlerror_run\n"
         "leak:_dl_map_object_deps\n"
         "leak:add_name_to_object\n"
         "leak:_dl_exception_create_format\n"
         "leak:libfontconfig.so\n";
}
#endif
#endif

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  Options options;
  std::string error;
  if (!parseOptions(args, options, error)) {
    std::fprintf(stderr, "tanglewire-render: %s (--help for usage)\n", error.c_str());
    return kExitUsage;
  }
  if (options.help) {
    std::fputs(usageText(), stdout);
    return kExitOk;
  }
  if (options.version) {
    std::printf("tanglewire-render %s\n", TW_VERSION_STRING);
    return kExitOk;
  }
  return run(options);
}
