// SPDX-License-Identifier: GPL-3.0-or-later
#include "Lv2Run.h"

#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "InfoTable.h"
#include "Lv2Host.h"
#include "OutputSink.h"
#include "Progress.h"

namespace twr {
namespace {

// Carries one LV2 job through to an exit code: option check, plug-in load, settings, optional port
// table, then the render to a WAV. Settings go in as preset, preset file, single controls, and
// since each writes over what is there, a single control has the last word. Error text travels in
// one shared string and leaves through fail, which prints it to stderr and hands its code back for
// the caller to return.
int fail(int code, const std::string& message) {
  std::fprintf(stderr, "tanglewire-render: %s\n", message.c_str());
  return code;
}

// The build's own bundle folder (<build>/lv2/ next to
// <build>/hosts/tanglewire-render/), or empty.
std::string buildBundle() {
  char self[4096];
  // readlink adds no terminating zero, so one byte is held back for the one written below. It
  // gives -1 where /proc is missing, which ends in an empty result.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "";
  self[n] = 0;
  std::string dir(self);
  dir = dir.substr(0, dir.rfind('/'));
  // From /b/hosts/tanglewire-render the path climbs to /b/lv2/tanglewire.lv2. realpath gives null
  // when that folder does not exist; otherwise the string comes from malloc, hence the free, which
  // accepts null too.
  char* real = realpath((dir + "/../../lv2/tanglewire.lv2").c_str(), nullptr);
  const std::string bundle = real ? std::string(real) + "/" : "";
  std::free(real);
  return !bundle.empty() && access((bundle + "manifest.ttl").c_str(), R_OK) == 0 ? bundle : "";
}

// Six significant digits without trailing zeros: 0.5 prints as 0.5, 1234567 as 1.23457e+06.
std::string number(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", double(v));
  return text;
}

std::string lv2Info(const Lv2Host& host) {
  std::string out;
  out += "LV2 plug-in " + host.uri() + "\n";
  out += "  name     \"" + host.name() + "\"\n";
  out += "  bundle   " + host.bundlePath() + "\n";
  out += "  binary   " + host.binaryPath() + "\n";
  out += "  ports    " + std::to_string(host.numPorts()) + " (" +
         std::to_string(host.controls().size()) + " control inputs, a MIDI input, " +
         std::to_string(host.numOutputs()) + " audio outputs)\n\n";
  TextTable ports({"port", "symbol", "name", "min", "max", "default", "value"});
  for (const Lv2ControlPort& c : host.controls())
    ports.add({std::to_string(c.index), c.symbol, "\"" + c.name + "\"", number(c.minimum),
               number(c.maximum), number(c.defaultValue), number(c.value)});
  out += "Control ports\n" + ports.render() + "\n";
  TextTable presets({"preset", "label", "uri"});
  for (size_t i = 0; i < host.presets().size(); ++i)
    presets.add({std::to_string(i), "\"" + host.presets()[i].label + "\"", host.presets()[i].uri});
  out += "Presets\n" + presets.render();
  return out;
}

}  // namespace

int runLv2(const Options& o, const MidiSong& song, const RenderPlan& plan) {
  std::string error;
  // The first option that matches is the one named, even when several were given.
  const char* vstOnly = !o.pluginPath.empty()      ? "--plugin"
                        : !o.fxpPath.empty()       ? "--fxp"
                        : !o.fxbPath.empty()       ? "--fxb"
                        : !o.saveFxpPath.empty()   ? "--save-fxp"
                        : !o.saveFxbPath.empty()   ? "--save-fxb"
                        : o.saveChunks             ? "--chunks"
                        : !o.editorPngPath.empty() ? "--editor-png"
                                                   : nullptr;
  if (vstOnly) return fail(kExitUsage, std::string(vstOnly) + " is for VST 2.x plug-ins, not --lv2");

  // LV2_PATH names the plug-ins to search; without it the build's own
  // bundle is tried first, then the standard places.
  const char* path = std::getenv("LV2_PATH");
  // An LV2_PATH that is set but empty counts as not set.
  const std::string own = (path && *path) ? "" : buildBundle();
  auto found = std::make_unique<Lv2Host>();
  // Failing to load from the build's own bundle does not end the run; it only leads to the search
  // below.
  if (own.empty() || !found->load(o.lv2Uri, own, o.sampleRate, o.blockSize, error)) {
    found = std::make_unique<Lv2Host>();  // a fresh world over the whole path
    if (!found->load(o.lv2Uri, "", o.sampleRate, o.blockSize, error))
      return fail(kExitNoPlugin, error);
  }
  Lv2Host& host = *found;

  if (!o.program.empty()) {
    int preset = 0;
    // An unknown preset is a usage error, while a known one that cannot be applied counts as bad
    // input.
    if (!host.findPreset(o.program, preset, error)) return fail(kExitUsage, error);
    if (!host.applyPreset(preset, error)) return fail(kExitBadInput, error);
  }
  if (!o.presetPath.empty() && !host.applyPresetFile(o.presetPath, error))
    return fail(kExitBadInput, error);
  // Entry i belongs to o.params[i]. A control named twice is set twice, so the later value stays.
  std::vector<int> controls;
  for (const ParamSetting& p : o.params) {  // all resolved before any is set
    int c = 0;
    if (!host.findControl(p.key, c, error)) return fail(kExitUsage, error);
    controls.push_back(c);
  }
  for (size_t i = 0; i < controls.size(); ++i) host.setControl(controls[i], o.params[i].value);

  // Printed after all settings, so the value column shows what the render will start from.
  if (o.info) std::fputs(lv2Info(host).c_str(), stdout);
  if (o.midiPath.empty()) return kExitOk;

  OutputSink sink;
  // Opened before rendering, so an unusable output path fails before any audio is computed.
  if (!sink.wav.open(o.outPath, o.sampleRate, host.numOutputs(), o.format, error))
    return fail(kExitBadOutput, error);
  if (!o.plotPath.empty())
    sink.plot = std::make_unique<RenderPlot>(plan.totalFrames, o.sampleRate, host.numOutputs());
  ProgressBar bar(stderr, !o.quiet);
  RenderStats stats;
  const bool rendered = host.render(
      song, plan, sink, [&](uint64_t done, uint64_t total) { bar.update(done, total); }, stats,
      error);
  // Runs before the result is looked at, so the bar is ended after a failed render as well.
  bar.finish();
  if (!rendered) return fail(kExitBadOutput, error);
  if (!sink.wav.close(error)) return fail(kExitBadOutput, error);
  if (!o.quiet) printSummary(o.outPath, stats, o.sampleRate, host.numOutputs(), o.format);
  if (o.printSha256) std::printf("sha256 %s\n", sink.sha.hexDigest().c_str());
  if (sink.plot) {  // after the WAV, which stays written when the picture fails
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole name.
    const std::string title = o.outPath.substr(o.outPath.rfind('/') + 1);
    if (!sink.plot->writePng(o.plotPath, title, error)) return fail(kExitBadOutput, error);
  }
  // Checked last: the WAV and picture are already written, and only the exit code and message tell
  // of the bad samples.
  if (stats.nonFinite) return fail(kExitFailure, "the plug-in produced samples that are not finite");
  return kExitOk;
}

}  // namespace twr
