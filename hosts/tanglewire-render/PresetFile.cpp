// SPDX-License-Identifier: GPL-3.0-or-later
#include "PresetFile.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace twr {
namespace {

// Turns .fxp and .fxb bytes into preset structures and back. Reading goes through one shared
// header check, then a program parser that serves both a single file and, record by record, a
// parameter bank; writing uses one program writer for both in the same way. Results are built in a
// local and moved to the caller's `out` only on success, so a failed parse leaves it as it was.
// Byte-size fields are patched in last, when the length is known.
constexpr int32_t code(const char (&s)[5]) {
  return (int32_t(uint8_t(s[0])) << 24) | (int32_t(uint8_t(s[1])) << 16) |
         (int32_t(uint8_t(s[2])) << 8) | int32_t(uint8_t(s[3]));
}
// The first character lands in the top byte, so "CcnK" becomes 0x43636E4B, which is what rd32()
// returns for those four bytes in file order.
constexpr int32_t kCcnK = code("CcnK");
constexpr int32_t kFxCk = code("FxCk");
constexpr int32_t kFPCh = code("FPCh");
constexpr int32_t kFxBk = code("FxBk");
constexpr int32_t kFBCh = code("FBCh");

// Shifting unsigned values keeps a first byte of 0x80 or more from overflowing a signed int, and
// the result does not depend on the machine's byte order.
int32_t rd32(const uint8_t* p) {
  return int32_t((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]);
}
float rdFloat(const uint8_t* p) {
  // The bits are copied, not converted: the bytes 3F 00 00 00 give 0.5.
  const uint32_t bits = uint32_t(rd32(p));
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}
void put32(std::vector<uint8_t>& out, int32_t v) {
  const uint32_t u = uint32_t(v);
  out.push_back(uint8_t(u >> 24));
  out.push_back(uint8_t(u >> 16));
  out.push_back(uint8_t(u >> 8));
  out.push_back(uint8_t(u));
}
void putFloat(std::vector<uint8_t>& out, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  put32(out, int32_t(bits));
}
// Overwrites four bytes that must already be in `out`; it does not grow the vector.
void set32(std::vector<uint8_t>& out, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(uint32_t(v) >> (24 - 8 * i));
}

// Stops after 28 bytes even without a zero, so an unterminated name does not run on into the
// values behind it.
std::string readName(const uint8_t* p) {
  size_t n = 0;
  while (n < kProgramNameBytes && p[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}
void putName(std::vector<uint8_t>& out, const std::string& name) {
  // At the last index, 27, the second condition fails, so the field always ends in a zero: a name
  // of 30 characters keeps its first 27.
  for (size_t i = 0; i < kProgramNameBytes; ++i)
    out.push_back(i < name.size() && i + 1 < kProgramNameBytes ? uint8_t(name[i]) : 0);
}

// Checks the common header of both file kinds: returns the body magic.
bool checkHeader(const uint8_t* data, size_t size, size_t headerBytes, const PresetTarget& target,
                 const char* kind, int32_t& fxMagic, std::string& error) {
  // Only the magic is needed to say that this is no preset at all. The second size check then
  // covers the reads up to byte 19 here and the callers' reads in the rest of the fixed header.
  if (size < 8 || rd32(data) != kCcnK) {
    error = std::string("not a VST preset file (no CcnK header)");
    return false;
  }
  if (size < headerBytes) {
    error = std::string(kind) + " file cut short: " + std::to_string(size) + " bytes";
    return false;
  }
  fxMagic = rd32(data + 8);
  const int32_t formatVersion = rd32(data + 12);
  const int32_t owner = rd32(data + 16);
  if (formatVersion < 1 || formatVersion > 2) {
    error = "unknown preset format version " + std::to_string(formatVersion);
    return false;
  }
  if (owner != target.uniqueID) {
    error = std::string(kind) + " file belongs to plug-in " + fourCCText(owner) + ", not " +
            fourCCText(target.uniqueID);
    return false;
  }
  return true;
}

// One program record (header + values or chunk) starting at data; `used` gets its size.
bool parseProgramRecord(const uint8_t* data, size_t size, const PresetTarget& target,
                        ProgramPreset& out, size_t& used, const std::string& where,
                        std::string& error) {
  int32_t magic = 0;
  if (!checkHeader(data, size, kProgramHeaderBytes, target, "program", magic, error)) {
    error = where + error;
    return false;
  }
  // A file of the other kind gets its own message, since it passes the header check when it is
  // long enough and has the right owner.
  if (magic == kFxBk || magic == kFBCh) {
    error = where + "this is a bank (.fxb), not a program";
    return false;
  }
  if (magic != kFxCk && magic != kFPCh) {
    error = where + "unknown program form " + fourCCText(magic);
    return false;
  }
  const int32_t numParams = rd32(data + 24);
  // Values are stored by position, without names, so only an equal count lets each one reach its
  // own parameter.
  if (numParams != target.numParams) {
    error = where + "program holds " + std::to_string(numParams) + " parameters, the plug-in has " +
            std::to_string(target.numParams);
    return false;
  }
  ProgramPreset p;
  p.name = readName(data + 28);
  if (magic == kFxCk) {
    // With 3 parameters the record needs 56 + 12 = 68 bytes. More is allowed, because in a bank
    // `size` covers all the records that follow.
    const size_t need = kProgramHeaderBytes + 4 * size_t(numParams);
    if (size < need) {
      error = where + "program cut short: " + std::to_string(size) + " of " +
              std::to_string(need) + " bytes";
      return false;
    }
    p.params.resize(size_t(numParams));
    for (int i = 0; i < numParams; ++i) {
      const float v = rdFloat(data + kProgramHeaderBytes + 4 * size_t(i));
      // A NaN fails both comparisons, so it takes isfinite to reject it.
      if (!std::isfinite(v) || v < 0.0f || v > 1.0f) {
        char text[64];
        std::snprintf(text, sizeof text, "parameter %d holds %g, outside 0 to 1", i, double(v));
        error = where + text;
        return false;
      }
      p.params[size_t(i)] = v;
    }
    used = need;
  } else {
    if (size < kProgramHeaderBytes + 4) {
      error = where + "program chunk cut short";
      return false;
    }
    const int32_t chunkSize = rd32(data + kProgramHeaderBytes);
    // The check above guarantees at least 60 bytes, so the subtraction cannot wrap. The chunk size
    // is compared with what is left and not added to an offset, which rules out overflow.
    if (chunkSize < 0 || size_t(chunkSize) > size - kProgramHeaderBytes - 4) {
      error = where + "program chunk of " + std::to_string(chunkSize) + " bytes, file has " +
              std::to_string(size - kProgramHeaderBytes - 4);
      return false;
    }
    p.isChunk = true;
    const uint8_t* c = data + kProgramHeaderBytes + 4;
    p.chunk.assign(c, c + chunkSize);
    used = kProgramHeaderBytes + 4 + size_t(chunkSize);
  }
  out = std::move(p);
  return true;
}

void putProgramRecord(std::vector<uint8_t>& out, const PresetTarget& target,
                      const ProgramPreset& p) {
  // In a bank the record does not begin at 0, so its start is kept for patching the size field.
  const size_t start = out.size();
  put32(out, kCcnK);
  put32(out, 0);  // byte size, filled in below
  put32(out, p.isChunk ? kFPCh : kFxCk);
  put32(out, 1);
  put32(out, target.uniqueID);
  put32(out, target.version);
  put32(out, target.numParams);
  putName(out, p.name);
  if (p.isChunk) {
    put32(out, int32_t(p.chunk.size()));
    out.insert(out.end(), p.chunk.begin(), p.chunk.end());
  } else {
    // Missing values are written as 0 and surplus ones dropped, so the record always holds the
    // count its header states.
    for (int i = 0; i < target.numParams; ++i)
      putFloat(out, size_t(i) < p.params.size() ? p.params[size_t(i)] : 0.0f);
  }
  // The size leaves out the magic and the size field itself: a record of 68 bytes stores 60.
  set32(out, start + 4, int32_t(out.size() - start - 8));
}

}  // namespace

std::string fourCCText(int32_t c) {
  std::string s;
  // Goes from the top byte down, in file order. The value 1 gives "\x00\x00\x00\x01".
  for (int shift = 24; shift >= 0; shift -= 8) {
    const uint8_t b = uint8_t(uint32_t(c) >> shift);
    if (b >= 0x20 && b < 0x7F) {
      s += char(b);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      s += hex;
    }
  }
  return s;
}

bool parseProgramFile(const uint8_t* data, size_t size, const PresetTarget& target,
                      ProgramPreset& out, std::string& error) {
  size_t used = 0;
  return parseProgramRecord(data, size, target, out, used, "", error);
}

bool parseBankFile(const uint8_t* data, size_t size, const PresetTarget& target, BankPreset& out,
                   std::string& error) {
  int32_t magic = 0;
  if (!checkHeader(data, size, kBankHeaderBytes, target, "bank", magic, error)) return false;
  if (magic == kFxCk || magic == kFPCh) {
    error = "this is a program (.fxp), not a bank";
    return false;
  }
  if (magic != kFxBk && magic != kFBCh) {
    error = "unknown bank form " + fourCCText(magic);
    return false;
  }
  const int32_t numPrograms = rd32(data + 24);
  if (numPrograms != target.numPrograms) {
    error = "bank holds " + std::to_string(numPrograms) + " programs, the plug-in has " +
            std::to_string(target.numPrograms);
    return false;
  }
  BankPreset bank;
  if (rd32(data + 12) >= 2) {  // format 2 keeps the current program in the reserved space
    const int32_t current = rd32(data + 28);
    // An index out of range is not an error: currentProgram stays -1, and applyBankPreset() then
    // keeps the plug-in's own selection.
    if (current >= 0 && current < numPrograms) bank.currentProgram = current;
  }
  if (magic == kFxBk) {
    bank.programs.resize(size_t(numPrograms));
    // Records follow each other without gaps: with 3 parameters they start at 156, 224, 292. Each
    // `used` is at most size - pos, so pos never passes the end and the subtraction below cannot
    // wrap.
    size_t pos = kBankHeaderBytes;
    for (int i = 0; i < numPrograms; ++i) {
      size_t used = 0;
      const std::string where = "program " + std::to_string(i) + " of the bank: ";
      if (!parseProgramRecord(data + pos, size - pos, target, bank.programs[size_t(i)], used,
                              where, error))
        return false;
      if (bank.programs[size_t(i)].isChunk) {
        error = where + "chunk programs cannot stand in a parameter bank";
        return false;
      }
      pos += used;
    }
  } else {
    if (size < kBankHeaderBytes + 4) {
      error = "bank chunk cut short";
      return false;
    }
    const int32_t chunkSize = rd32(data + kBankHeaderBytes);
    if (chunkSize < 0 || size_t(chunkSize) > size - kBankHeaderBytes - 4) {
      error = "bank chunk of " + std::to_string(chunkSize) + " bytes, file has " +
              std::to_string(size - kBankHeaderBytes - 4);
      return false;
    }
    bank.isChunk = true;
    const uint8_t* c = data + kBankHeaderBytes + 4;
    bank.chunk.assign(c, c + chunkSize);
  }
  out = std::move(bank);
  return true;
}

std::vector<uint8_t> writeProgramFile(const PresetTarget& target, const ProgramPreset& program) {
  std::vector<uint8_t> out;
  putProgramRecord(out, target, program);
  return out;
}

std::vector<uint8_t> writeBankFile(const PresetTarget& target, const BankPreset& bank) {
  std::vector<uint8_t> out;
  put32(out, kCcnK);
  put32(out, 0);
  put32(out, bank.isChunk ? kFBCh : kFxBk);
  put32(out, 2);  // format 2: the current program follows the program count
  put32(out, target.uniqueID);
  put32(out, target.version);
  put32(out, target.numPrograms);
  // An unknown current program (-1) is saved as 0, so reading the file back gives program 0.
  put32(out, bank.currentProgram < 0 ? 0 : bank.currentProgram);
  // The eight fields above take 32 bytes; this adds 124 zeros to reach the fixed header size of
  // 156.
  out.resize(kBankHeaderBytes, 0);
  if (bank.isChunk) {
    put32(out, int32_t(bank.chunk.size()));
    out.insert(out.end(), bank.chunk.begin(), bank.chunk.end());
  } else {
    // Programs missing from the preset are written as unnamed ones with all values 0, to match the
    // count in the header.
    for (int i = 0; i < target.numPrograms; ++i)
      putProgramRecord(out, target,
                       size_t(i) < bank.programs.size() ? bank.programs[size_t(i)] : ProgramPreset{});
  }
  set32(out, 4, int32_t(out.size() - 8));
  return out;
}

}  // namespace twr
