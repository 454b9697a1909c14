// SPDX-License-Identifier: GPL-3.0-or-later
#include "ResourceScript.h"

#include <cstdio>
#include <sstream>

namespace twmfc::rc {

namespace {

// A C++ string literal for any bytes.
std::string literal(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F && c != '?') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  return out + "\"";
}

std::string hex(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08Xu", v);
  return buf;
}

}  // namespace

std::string generateCpp(const Script& s, const std::string& sourceName) {
  std::ostringstream o;
  o << "// Compiled by tw_rc from " << sourceName << ". Do not edit.\n"
    << "#include \"AfxModuleState.h\"\n#include \"DialogTemplate.h\"\n\nnamespace {\n\n";
  for (const Dialog& d : s.dialogs) {
    o << "const twmfc::ControlTemplate kControls" << d.id << "[] = {\n";
    for (const Control& c : d.controls)
      o << "    {" << c.id << ", " << literal(c.windowClass) << ", " << literal(c.text) << ", "
        << hex(c.style) << ", " << hex(c.exStyle) << ", " << c.x << ", " << c.y << ", " << c.cx
        << ", " << c.cy << "},\n";
    if (d.controls.empty()) o << "    {0, \"STATIC\", \"\", 0u, 0u, 0, 0, 0, 0},\n";
    o << "};\n\n";
  }
  o << "const twmfc::DialogTemplate kDialogs[] = {\n";
  for (const Dialog& d : s.dialogs)
    o << "    {" << d.id << ", " << d.language << ", " << hex(d.style) << ", " << hex(d.exStyle)
      << ", " << d.x << ", " << d.y << ", " << d.cx << ", " << d.cy << ", " << literal(d.caption)
      << ", " << d.fontSize << ", " << literal(d.fontName) << ", kControls" << d.id << ", "
      << d.controls.size() << "},\n";
  if (s.dialogs.empty())
    o << "    {0, 0, 0u, 0u, 0, 0, 0, 0, \"\", 0, \"\", nullptr, 0},\n";
  o << "};\n\n";
  const Version& v = s.version;
  if (v.present) {
    o << "const twmfc::VersionString kVersionStrings[] = {\n";
    for (const auto& kv : v.strings)
      o << "    {" << literal(kv.first) << ", " << literal(kv.second) << "},\n";
    if (v.strings.empty()) o << "    {\"\", \"\"},\n";
    o << "};\n\nconst twmfc::VersionInfo kVersion = {\n    {" << v.fileVersion[0] << ", "
      << v.fileVersion[1] << ", " << v.fileVersion[2] << ", " << v.fileVersion[3] << "}, {"
      << v.productVersion[0] << ", " << v.productVersion[1] << ", " << v.productVersion[2]
      << ", " << v.productVersion[3] << "},\n    " << hex(v.fileFlagsMask) << ", "
      << hex(v.fileFlags) << ", " << hex(v.fileOS) << ", " << hex(v.fileType) << ", "
      << hex(v.fileSubtype) << ",\n    " << literal(v.stringBlock) << ", kVersionStrings, "
      << v.strings.size() << ", " << v.translationLanguage << ", " << v.translationCodePage
      << "};\n\n";
  }
  o << "const twmfc::ResourceTable kResources = {kDialogs, " << s.dialogs.size() << ", "
    << (v.present ? "&kVersion" : "nullptr") << "};\n\n}  // namespace\n\n"
    << "// The module's own state: its instance handle is an address inside the\n"
    << "// module, and its resources are the ones above.\n"
    << "AFX_MODULE_STATE* AfxGetStaticModuleState() {\n"
    << "  static AFX_MODULE_STATE state(&kResources, &kResources);\n  return &state;\n}\n";
  return o.str();
}

}  // namespace twmfc::rc
