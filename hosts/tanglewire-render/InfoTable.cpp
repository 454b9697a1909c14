// SPDX-License-Identifier: GPL-3.0-or-later
#include "InfoTable.h"

#include <algorithm>

#include "PresetFile.h"

namespace twr {

// Formats rows of text as aligned columns and, in infoReport, fills such tables with what a loaded
// plug-in answers about itself. render works in two passes: it measures the header and all rows,
// then writes each line with the widths found. The header sets the number of columns; extra cells
// in a row are left out and missing ones print as blanks. Widths count bytes, so a multi-byte
// character takes more room than it shows.
std::string TextTable::render(const std::string& indent) const {
  std::vector<size_t> width(header_.size(), 0);
  auto measure = [&](const std::vector<std::string>& row) {
    for (size_t c = 0; c < row.size() && c < width.size(); ++c)
      width[c] = std::max(width[c], row[c].size());
  };
  measure(header_);
  for (const auto& r : rows_) measure(r);
  std::string out;
  auto line = [&](const std::vector<std::string>& row) {
    std::string text = indent;
    for (size_t c = 0; c < width.size(); ++c) {
      const std::string cell = c < row.size() ? row[c] : "";
      text += cell;
      // The width is never below the cell's size, so the subtraction cannot wrap. A 4-byte cell in
      // a 7-byte column gets 5 blanks: 3 to fill and 2 between columns.
      if (c + 1 < width.size()) text += std::string(width[c] - cell.size() + 2, ' ');
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out += text + "\n";
  };
  line(header_);
  std::vector<std::string> rule;
  // The dashes go through the same line function as the cells, which keeps them under their
  // headings.
  for (size_t w : width) rule.push_back(std::string(w, '-'));
  line(rule);
  for (const auto& r : rows_) line(r);
  return out;
}

// Needs a host with a loaded effect, since the record is read without a check. The sections are
// built one after another into one string.
std::string infoReport(const PluginHost& host, const std::string& path) {
  const AEffect* fx = host.effect();
  std::string out;
  TextTable id({"field", "value"});
  id.add({"library", path});
  id.add({"effect name", host.effectName()});
  id.add({"product", host.productString()});
  id.add({"vendor", host.vendorString()});
  id.add({"vendor version", std::to_string(host.dispatch(effGetVendorVersion))});
  id.add({"unique id", fourCCText(fx->uniqueID)});
  id.add({"version", std::to_string(fx->version)});
  id.add({"VST version", std::to_string(host.dispatch(effGetVstVersion))});
  const intptr_t category = host.dispatch(effGetPlugCategory);
  id.add({"category", category == kPlugCategSynth ? "instrument" : std::to_string(category)});
  std::string flags;
  const std::pair<int32_t, const char*> names[] = {
      {effFlagsHasEditor, "editor"},         {effFlagsCanReplacing, "replacing"},
      {effFlagsCanDoubleReplacing, "double"}, {effFlagsIsSynth, "synth"},
      {effFlagsProgramChunks, "chunks"},     {effFlagsHasVu, "vu"},
      {effFlagsHasClip, "clip"},             {effFlagsNoSoundInStop, "no-sound-in-stop"}};
  // Set bits are joined by single blanks in the order of the table; bits without an entry there
  // are not shown.
  for (const auto& [bit, name] : names)
    if (fx->flags & bit) flags += std::string(flags.empty() ? "" : " ") + name;
  id.add({"flags", flags});
  id.add({"inputs / outputs", std::to_string(fx->numInputs) + " / " + std::to_string(fx->numOutputs)});
  id.add({"programs / params", std::to_string(fx->numPrograms) + " / " + std::to_string(fx->numParams)});
  id.add({"initial delay", std::to_string(fx->initialDelay)});
  for (const char* what : {"receiveVstEvents", "receiveVstMidiEvent"})
    id.add({std::string("canDo ") + what, std::to_string(host.canDo(what))});
  out += "Plug-in\n" + id.render();

  TextTable pins({"pin", "label", "short", "flags"});
  for (int i = 0; i < fx->numOutputs; ++i) {
    VstPinProperties p{};
    const bool ok = host.dispatch(effGetOutputProperties, i, 0, &p) != 0;
    // The plug-in fills these fixed arrays, perhaps to the last byte, so a zero is forced at the
    // end before they are read as strings.
    p.label[sizeof p.label - 1] = 0;
    p.shortLabel[sizeof p.shortLabel - 1] = 0;
    std::string f;
    if (p.flags & kVstPinIsActive) f += "active";
    if (p.flags & kVstPinIsStereo) f += std::string(f.empty() ? "" : " ") + "stereo";
    pins.add({"out " + std::to_string(i), ok ? p.label : "(not answered)", ok ? p.shortLabel : "",
              ok ? f : ""});
  }
  out += "\nOutput pins\n" + pins.render();

  TextTable params({"index", "name", "label", "display", "value"});
  for (int i = 0; i < fx->numParams; ++i) {
    char value[32];
    // Six significant digits with sign and exponent fit well within the 32 bytes.
    std::snprintf(value, sizeof value, "%.6g", double(host.getParameter(i)));
    params.add({std::to_string(i), "\"" + host.paramName(i) + "\"",
                "\"" + host.paramLabel(i) + "\"", "\"" + host.paramDisplay(i) + "\"", value});
  }
  out += "\nParameters (texts in quotes, blanks kept)\n" + params.render();

  TextTable programs({"index", "name", ""});
  const int current = host.program();
  for (int i = 0; i < fx->numPrograms; ++i) {
    std::string name;
    // A program whose name is not answered still gets its row, so the row number stays the program
    // number.
    const bool ok = host.programNameIndexed(i, name);
    programs.add({std::to_string(i), ok ? "\"" + name + "\"" : "(not answered)",
                  i == current ? "current" : ""});
  }
  out += "\nPrograms\n" + programs.render();
  return out;
}

}  // namespace twr
