// SPDX-License-Identifier: GPL-3.0-or-later
// Build-time generator of the bundle's Turtle: the manifest, the plug-in's
// description (ports from the parameter table, defaults from program 0,
// scale points for the selectors and the body types) and one preset file
// per factory program. Usage: tw_lv2_turtle BUNDLE_DIR BINARY UI_BINARY
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "EditorLayout.h"
#include "FactoryPresets.h"
#include "Lv2Ids.h"
#include "ParameterTable.h"
#include "StringSynth.h"
#include "SynthProgram.h"

namespace {

// Builds the text of an LV2 bundle by string concatenation and writes it below the directory given
// to main. main first turns each parameter name into a port symbol; presetTurtle and pluginTurtle
// both read that one list, so a preset names the same ports the description declares. Names and
// numbers go through literal and number to become Turtle tokens. Preset files are written first,
// then the manifest, then the description, and the first failed write ends the run with exit code
// 1. These prefixes open each file, because a Turtle file has to declare the prefixes it uses.
const char* const kPrefixes =
    "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
    "@prefix patch: <http://lv2plug.in/ns/ext/patch#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf:  <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix ui:   <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
    "@prefix work: <http://lv2plug.in/ns/ext/worker#> .\n\n";

// The table's name without its padding blanks, inner runs of blanks as one.
std::string displayName(const char* raw) {
  std::string out;
  for (const char* p = raw; *p; ++p) {
    if (*p == ' ') {
      // A blank is kept only behind a non-blank, so leading blanks vanish and at most one is left
      // at the end for the last loop to drop: "  Cutoff  A " gives "Cutoff A".
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += *p;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// A port symbol from a name: lower-case letters and digits, every other run
// of characters one underscore.
std::string symbolFor(const char* raw) {
  std::string out;
  bool gap = false;
  for (const char* p = raw; *p; ++p) {
    const char c = *p;
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) {
      // The underscore is only noted here and written when the next letter or digit arrives, so a
      // symbol neither starts nor ends with one: " Cutoff A " gives "cutoff_a".
      gap = !out.empty();
      continue;
    }
    if (gap) out += '_';
    gap = false;
    out += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return out;
}

// Quotes a text as a Turtle string. Only the quote and the backslash are escaped, so the text has
// to be a single line.
std::string literal(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Nine significant digits give the single-precision value back exactly.
std::string number(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", double(v));
  std::string s(text);
  // A plain "1" would read as an integer in Turtle, so it becomes "1.0"; "0.5" stays as it is.
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  // An exponent without a point gets one before the "e": "1e+10" becomes "1.0e+10".
  if (s.find('e') != std::string::npos && s.find('.') == std::string::npos)
    s.insert(s.find('e'), ".0");
  return s;
}

// One named stop on a port's 0 to 1 range.
struct ScalePoint {
  float value;
  std::string label;
};

// Gives the named stops of a parameter, or an empty list for a continuous one, which pluginTurtle
// takes as a port without enumeration.
std::vector<ScalePoint> scalePoints(int index) {
  std::vector<ScalePoint> points;
  if (const SelectorRow* row = selectorRow(index)) {
    // Segments spread evenly from 0 to 1: three give 0, 0.5 and 1. A single segment takes 0, which
    // avoids dividing by zero.
    for (int k = 0; k < row->segments; ++k)
      points.push_back({row->segments > 1 ? float(k) / float(row->segments - 1) : 0.0f,
                        row->texts[k]});
  } else if (kParamInfo[index].display == ParamDisplay::kBodyType) {
    // Each type takes the middle of its twelfth, away from the borders with its neighbours: the
    // first is 0.5/12 = 0.0417, the second 1.5/12 = 0.125. The values stay below 1 for up to
    // twelve types.
    for (int k = 0; k < kNumBodyTypes; ++k)
      points.push_back({(float(k) + 0.5f) / 12.0f, kBodyTypeNames[k]});
  }
  return points;
}

// The unit a parameter's text is shown in (the port itself is 0 to 1).
std::string shownIn(int index) {
  // A null label and one of blanks alone both end as an empty unit, and the port then gets no
  // comment.
  const char* label = kParamInfo[index].label;
  std::string unit = label ? displayName(label) : "";
  return unit;
}

// Values of a factory program as a fresh bank holds them.
float programValue(int program, int index) {
  // The preset table is indexed by parameter first, then by program. Parameters beyond it take the
  // value of a default-constructed SynthProgram, the same for each program.
  if (index < kFactoryPresetParams) return kFactoryPresetValues[index][program];
  return SynthProgram().fParams[index];
}

// Used both as the path on disk and as the reference in the manifest, so the two agree. Blanks
// become dashes because a Turtle reference may not hold them; other characters pass unchanged. The
// leading number keeps programs of the same name apart.
std::string presetFile(int program) {
  std::string slug;
  for (const char* p = kFactoryPresetNames[program]; *p; ++p)
    slug += (*p == ' ') ? '-' : *p;
  return "presets/" + std::to_string(program) + "-" + slug + ".ttl";
}

// Binary mode keeps the line ends as built. The directory has to exist already, since fopen does
// not create one.
bool writeFile(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "tw_lv2_turtle: cannot write %s\n", path.c_str());
    return false;
  }
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // The file is closed even after a short write, and the result of closing counts, because
  // buffered bytes may fail only then.
  return std::fclose(f) == 0 && ok;
}

std::string pluginTurtle(const std::vector<std::string>& symbols, const char* uiBinary) {
  std::string t = kPrefixes;
  // The musician's parameters, set by the host with patch:Set.
  t += "<" TW_LV2_PARAM_SCALA_FILE ">\n"
       "    a lv2:Parameter ;\n"
       "    rdfs:label \"Scala tuning file\" ;\n"
       "    rdfs:comment \"A .scl scale; a .kbm keyboard mapping of the same name beside it is read too\" ;\n"
       "    rdfs:range atom:Path .\n\n"
       "<" TW_LV2_PARAM_SUSTAIN ">\n"
       "    a lv2:Parameter ;\n"
       "    rdfs:label \"Sustain pedal\" ;\n"
       "    rdfs:comment \"Controller 64 holds notes\" ;\n"
       "    rdfs:range atom:Bool .\n\n";
  t += "<" TW_LV2_URI ">\n"
       "    a lv2:Plugin , lv2:InstrumentPlugin ;\n"
       "    doap:name \"Tanglewire\" ;\n"
       "    rdfs:comment \"Tangle Wire Plucked String Synthesizer\" ;\n"
       "    lv2:project <" TW_LV2_URI "#project> ;\n"
       "    lv2:minorVersion 1 ;\n    lv2:microVersion 0 ;\n"
       "    lv2:requiredFeature urid:map ;\n"
       "    lv2:optionalFeature lv2:hardRTCapable , work:schedule ;\n"
       "    lv2:extensionData state:interface , work:interface ;\n"
       "    patch:writable <" TW_LV2_PARAM_SCALA_FILE "> , <" TW_LV2_PARAM_SUSTAIN "> ;\n"
       "    ui:ui <" TW_LV2_UI_URI "> ;\n"
       "    lv2:port ";
  // A control port's index is the parameter's own number. The UI's uiHost and portEvent use port
  // and parameter numbers as one, so this order has to hold.
  for (int i = 0; i < kNumParams; ++i) {
    t += "[\n        a lv2:InputPort , lv2:ControlPort ;\n";
    t += "        lv2:index " + std::to_string(i) + " ;\n";
    t += "        lv2:symbol " + literal(symbols[size_t(i)]) + " ;\n";
    t += "        lv2:name " + literal(displayName(kParamInfo[i].name)) + " ;\n";
    t += "        lv2:default " + number(programValue(0, i)) + " ;\n";
    t += "        lv2:minimum 0.0 ;\n        lv2:maximum 1.0 ;\n";
    const std::string unit = shownIn(i);
    if (!unit.empty()) t += "        rdfs:comment " + literal("shown in " + unit) + " ;\n";
    const std::vector<ScalePoint> points = scalePoints(i);
    if (!points.empty()) {
      t += "        lv2:portProperty lv2:enumeration ;\n        lv2:scalePoint ";
      for (size_t k = 0; k < points.size(); ++k) {
        t += "[ rdfs:label " + literal(points[k].label) + " ; rdf:value " +
             number(points[k].value) + " ]";
        t += k + 1 < points.size() ? " , " : " ;\n";
      }
    }
    // The port list goes on after the last parameter with the MIDI input and the audio outputs, so
    // each entry here ends in a comma; the right output closes the statement.
    t += "    ] , ";
  }
  t += "[\n        a lv2:InputPort , atom:AtomPort ;\n"
       "        atom:bufferType atom:Sequence ;\n"
       "        atom:supports midi:MidiEvent , patch:Message ;\n"
       "        lv2:designation lv2:control ;\n"
       "        lv2:index " + std::to_string(kLv2PortMidiIn) + " ;\n"
       "        lv2:symbol \"midi_in\" ;\n        lv2:name \"MIDI In\"\n    ] , ";
  // The right output takes the index after the left one.
  for (unsigned k = 0; k < 2; ++k) {
    t += "[\n        a lv2:OutputPort , lv2:AudioPort ;\n";
    t += "        lv2:index " + std::to_string(kLv2PortOutLeft + k) + " ;\n";
    t += std::string("        lv2:symbol ") + (k == 0 ? "\"out_left\"" : "\"out_right\"") + " ;\n";
    t += "        lv2:name \"Tanglewire " + std::to_string(k + 1) + "\"\n    ]";
    t += k == 0 ? " , " : " .\n\n";
  }
  t += "<" TW_LV2_URI "#project>\n"
       "    a doap:Project ;\n"
       "    doap:name \"Tanglewire\" ;\n"
       "    doap:maintainer [ a foaf:Person ; foaf:name \"tanglewire-audio.example\" ] .\n\n";
  // The UI's instantiate gives up without a parent window, which is why ui:parent is listed as
  // required, while resize and touch may be missing.
  t += "<" TW_LV2_UI_URI ">\n"
       "    a ui:X11UI ;\n"
       "    ui:binary <" + std::string(uiBinary) + "> ;\n"
       "    lv2:requiredFeature ui:idleInterface , ui:parent ;\n"
       "    lv2:optionalFeature ui:resize , ui:touch ;\n"
       "    lv2:extensionData ui:idleInterface .\n";
  return t;
}

// Lists a value for each parameter, so loading a preset leaves no control port at its earlier
// setting.
std::string presetTurtle(int program, const std::vector<std::string>& symbols) {
  std::string t = kPrefixes;
  t += "<" TW_LV2_PRESET_PREFIX + std::to_string(program) + ">\n";
  t += "    a pset:Preset ;\n    lv2:appliesTo <" TW_LV2_URI "> ;\n";
  t += "    rdfs:label " + literal(kFactoryPresetNames[program]) + " ;\n    lv2:port ";
  for (int i = 0; i < kNumParams; ++i) {
    t += "[ lv2:symbol " + literal(symbols[size_t(i)]) + " ; pset:value " +
         number(programValue(program, i)) + " ]";
    t += i + 1 < kNumParams ? " ,\n        " : " .\n";
  }
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: tw_lv2_turtle BUNDLE_DIR BINARY UI_BINARY\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::vector<std::string> symbols;
  std::set<std::string> seen;
  for (int i = 0; i < kNumParams; ++i) {
    symbols.push_back(symbolFor(kParamInfo[i].name));
    const std::string& s = symbols.back();
    // LV2 symbols may not be empty or start with a digit, and two ports may not share one. Names
    // such as "Cutoff A" and "Cutoff-A" both give "cutoff_a" and stop the run before a file is
    // written.
    if (s.empty() || (s[0] >= '0' && s[0] <= '9') || !seen.insert(s).second) {
      std::fprintf(stderr, "tw_lv2_turtle: parameter %d gives no unique symbol (%s)\n", i,
                   s.c_str());
      return 1;
    }
  }
  std::string manifest = kPrefixes;
  manifest += "<" TW_LV2_URI ">\n    a lv2:Plugin , lv2:InstrumentPlugin ;\n";
  manifest += "    lv2:binary <" + std::string(argv[2]) + "> ;\n";
  manifest += "    rdfs:seeAlso <tanglewire.ttl> .\n";
  for (int p = 0; p < kNumFactoryPresets; ++p) {
    // The same URI is the subject in presetTurtle; a host finds the preset here and follows
    // seeAlso to its values.
    manifest += "\n<" TW_LV2_PRESET_PREFIX + std::to_string(p) + ">\n";
    manifest += "    a pset:Preset ;\n    lv2:appliesTo <" TW_LV2_URI "> ;\n";
    manifest += "    rdfs:label " + literal(kFactoryPresetNames[p]) + " ;\n";
    manifest += "    rdfs:seeAlso <" + presetFile(p) + "> .\n";
    if (!writeFile(dir + "/" + presetFile(p), presetTurtle(p, symbols))) return 1;
  }
  if (!writeFile(dir + "/manifest.ttl", manifest)) return 1;
  // The file name has to match the seeAlso reference in the manifest.
  if (!writeFile(dir + "/tanglewire.ttl", pluginTurtle(symbols, argv[3]))) return 1;
  return 0;
}
