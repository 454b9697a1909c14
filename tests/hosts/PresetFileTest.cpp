// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "PresetFile.h"

using twr::BankPreset;
using twr::PresetTarget;
using twr::ProgramPreset;
using Bytes = std::vector<uint8_t>;

namespace {

// The plug-in the files are written for and checked against. The refusal messages further down
// quote its id and counts, so a change here alters those texts as well.
PresetTarget target() {
  PresetTarget t;
  t.uniqueID = ('T' << 24) | ('G' << 16) | ('W' << 8) | 'R';
  t.version = 1;
  t.numParams = 3;
  t.numPrograms = 2;
  return t;
}

ProgramPreset program(const char* name, float a, float b, float c) {
  ProgramPreset p;
  p.name = name;
  p.params = {a, b, c};
  return p;
}

// Widening to unsigned first keeps a high top byte from being shifted into a sign bit. The signed
// result lets a stored 0xFFFFFFFF read as -1.
int32_t be32(const Bytes& b, size_t at) {
  return int32_t((uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) |
                 (uint32_t(b[at + 2]) << 8) | b[at + 3]);
}
// Overwrites four bytes in place, highest first: i = 0 shifts by 24, i = 3 by 0. The vector must
// already reach at + 4.
void put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}
std::string text4(const Bytes& b, size_t at) { return std::string(b.begin() + at, b.begin() + at + 4); }

}  // namespace

TEST(PresetFile, ProgramFileLayoutIsTheStandardBigEndianOne) {
  const Bytes f = twr::writeProgramFile(target(), program("soft wire", 0.25f, 1.0f, 0.0f));
  // A 56-byte header, then three floats of 4 bytes.
  ASSERT_EQ(f.size(), 56u + 12u);
  EXPECT_EQ(text4(f, 0), "CcnK");
  // The size field leaves out the magic and itself: 68 - 8 = 60.
  EXPECT_EQ(be32(f, 4), int32_t(f.size() - 8));
  EXPECT_EQ(text4(f, 8), "FxCk");
  EXPECT_EQ(be32(f, 12), 1);  // format version
  EXPECT_EQ(text4(f, 16), "TGWR");
  EXPECT_EQ(be32(f, 20), 1);  // plug-in version
  EXPECT_EQ(be32(f, 24), 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[28])), "soft wire");
  // The name field spans bytes 28 to 55. Its last byte stays zero, so a reader that takes it as a
  // C string stops inside the field.
  EXPECT_EQ(f[28 + 27], 0);
  EXPECT_EQ(be32(f, 56), 0x3E800000);  // 0.25f
  EXPECT_EQ(be32(f, 60), 0x3F800000);  // 1.0f
}

TEST(PresetFile, BankFileLayoutKeepsTheCurrentProgram) {
  BankPreset bank;
  bank.currentProgram = 1;
  bank.programs = {program("a", 0, 0, 0), program("b", 1, 1, 1)};
  const Bytes f = twr::writeBankFile(target(), bank);
  // A 156-byte header, then two programs of 68 bytes each, 292 in total. Each program is a
  // complete program file with its own magic, so the second begins at 156 + 68 = 224.
  ASSERT_EQ(f.size(), 156u + 2 * 68u);
  EXPECT_EQ(text4(f, 8), "FxBk");
  EXPECT_EQ(be32(f, 12), 2);
  EXPECT_EQ(be32(f, 24), 2);
  EXPECT_EQ(be32(f, 28), 1);
  EXPECT_EQ(text4(f, 156), "CcnK");
  EXPECT_EQ(text4(f, 156 + 68 + 8), "FxCk");
}

TEST(PresetFile, EveryFormReadsBackAsWritten) {
  const PresetTarget t = target();
  // 27 characters are the longest name that fits the 28-byte field with its closing zero.
  const ProgramPreset p = program("a name of exactly 27 chars!", 0.0f, 0.5f, 1.0f);
  ProgramPreset chunkProgram;
  chunkProgram.isChunk = true;
  chunkProgram.name = "chunky";
  // The zero in the middle would cut the data short if it were handled as text, and 255 covers the
  // top of the byte range.
  chunkProgram.chunk = {1, 2, 3, 0, 255};
  // One form leaves the chunk empty, the other the parameters. Comparing both fields each time
  // also shows that the reader fills in nothing of the other form.
  for (const ProgramPreset& in : {p, chunkProgram}) {
    const Bytes f = twr::writeProgramFile(t, in);
    ProgramPreset out;
    std::string error;
    ASSERT_TRUE(twr::parseProgramFile(f.data(), f.size(), t, out, error)) << error;
    EXPECT_EQ(out.name, in.name);
    EXPECT_EQ(out.isChunk, in.isChunk);
    EXPECT_EQ(out.params, in.params);
    EXPECT_EQ(out.chunk, in.chunk);
  }
  BankPreset params, chunk;
  params.programs = {p, program("b", 1, 0, 1)};
  params.currentProgram = 1;
  chunk.isChunk = true;
  chunk.chunk = Bytes(5632, 7);
  for (const BankPreset& in : {params, chunk}) {
    const Bytes f = twr::writeBankFile(t, in);
    BankPreset out;
    std::string error;
    ASSERT_TRUE(twr::parseBankFile(f.data(), f.size(), t, out, error)) << error;
    EXPECT_EQ(out.isChunk, in.isChunk);
    EXPECT_EQ(out.chunk, in.chunk);
    // Must hold before the loop indexes both lists. For the chunk bank both are empty and the loop
    // does not run.
    ASSERT_EQ(out.programs.size(), in.programs.size());
    for (size_t i = 0; i < in.programs.size(); ++i) {
      EXPECT_EQ(out.programs[i].params, in.programs[i].params);
      EXPECT_EQ(out.programs[i].name, in.programs[i].name);
    }
    // This also covers what is not compared above, such as the current program.
    EXPECT_EQ(twr::writeBankFile(t, out), f);  // bit-identical second generation
  }
}

TEST(PresetFile, LongNamesAreCutTo27Characters) {
  // 31 characters go in; the last four are lost.
  const Bytes f = twr::writeProgramFile(target(), program("0123456789012345678901234567890", 0, 0, 0));
  ProgramPreset out;
  std::string error;
  ASSERT_TRUE(twr::parseProgramFile(f.data(), f.size(), target(), out, error));
  EXPECT_EQ(out.name, "012345678901234567890123456");
}

// Each case takes a good file, spoils one thing and expects a refusal whose text contains the
// given message. The good files are built once and copied for each edit.
TEST(PresetFile, FaultyFilesAreRefusedWithAReason) {
  const PresetTarget t = target();
  const Bytes prog = twr::writeProgramFile(t, program("p", 0.1f, 0.2f, 0.3f));
  BankPreset b;
  b.programs = {program("a", 0, 0, 0), program("b", 0, 0, 0)};
  const Bytes bank = twr::writeBankFile(t, b);
  ProgramPreset cp;
  cp.isChunk = true;
  cp.chunk = Bytes(100, 1);
  const Bytes chunkProg = twr::writeProgramFile(t, cp);

  // Takes the file by value, so the good original stays intact for the next case.
  auto edit = [](Bytes f, size_t at, uint32_t v) {
    put32(f, at, v);
    return f;
  };
  auto cut = [](const Bytes& f, size_t n) { return Bytes(f.begin(), f.end() - long(n)); };
  uint32_t nan, big;
  const float fnan = std::numeric_limits<float>::quiet_NaN(), fbig = 1.5f;
  // Copies the bit pattern of the float, which put32 can then store in file byte order.
  std::memcpy(&nan, &fnan, 4);
  std::memcpy(&big, &fbig, 4);

  // Offsets follow the layouts tested above: 60 and 64 are the second and third values, which the
  // messages count from 0 as parameters 1 and 2. At 156 + 24 lies the parameter count of the
  // bank's first program. Cutting 20 of 68 bytes leaves 48, less than the header, while cutting 1
  // leaves the header whole and the values short.
  const struct {
    const char* what;
    bool bankFile;
    Bytes file;
    // A part of the expected error, not the whole text.
    const char* message;
  } cases[] = {
      {"empty", false, {}, "no CcnK"},
      {"wrong magic", false, edit(prog, 0, 0x52494646), "no CcnK"},
      {"foreign id", false, edit(prog, 16, 0x41424344), "belongs to plug-in ABCD, not TGWR"},
      {"param count", false, edit(prog, 24, 4), "holds 4 parameters, the plug-in has 3"},
      {"short values", false, cut(prog, 1), "cut short: 67 of 68 bytes"},
      {"short header", false, cut(prog, 20), "program file cut short"},
      {"unknown form", false, edit(prog, 8, 0x41414141), "unknown program form AAAA"},
      {"format version", false, edit(prog, 12, 7), "format version 7"},
      {"NaN value", false, edit(prog, 60, nan), "parameter 1 holds nan"},
      {"value above 1", false, edit(prog, 64, big), "parameter 2 holds 1.5, outside 0 to 1"},
      {"bank as program", false, bank, "this is a bank"},
      {"chunk longer than file", false, cut(chunkProg, 1), "program chunk of 100 bytes, file has 99"},
      {"negative chunk", false, edit(chunkProg, 56, 0xFFFFFFFF), "program chunk of -1 bytes"},
      {"program as bank", true, prog, "bank file cut short"},
      {"bank foreign id", true, edit(bank, 16, 0x58585858), "belongs to plug-in XXXX"},
      {"program count", true, edit(bank, 24, 3), "holds 3 programs, the plug-in has 2"},
      {"short bank", true, cut(bank, 4), "program 1 of the bank: program cut short"},
      {"bad inner program", true, edit(bank, 156 + 24, 9), "program 0 of the bank: program holds 9"},
      {"unknown bank form", true, edit(bank, 8, 0x42424242), "unknown bank form BBBB"},
  };
  for (const auto& c : cases) {
    std::string error;
    bool ok;
    if (c.bankFile) {
      BankPreset out;
      ok = twr::parseBankFile(c.file.data(), c.file.size(), t, out, error);
    } else {
      ProgramPreset out;
      ok = twr::parseProgramFile(c.file.data(), c.file.size(), t, out, error);
    }
    // EXPECT rather than ASSERT, so one wrong case does not hide those after it; its label tells
    // which one it was.
    EXPECT_FALSE(ok) << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
  }
}

TEST(PresetFile, AProgramFileGivenAsABankIsNamedAsSuch) {
  // A program file padded past the bank header's length is still told apart.
  Bytes prog = twr::writeProgramFile(target(), program("p", 0, 0, 0));
  // 200 bytes exceed the 156-byte bank header, so the length check that catches the unpadded
  // program file in the table above no longer applies and the form itself must be recognised.
  prog.resize(200, 0);
  BankPreset out;
  std::string error;
  EXPECT_FALSE(twr::parseBankFile(prog.data(), prog.size(), target(), out, error));
  EXPECT_NE(error.find("this is a program"), std::string::npos) << error;
}

TEST(PresetFile, FourCCTextShowsUnprintableBytes) {
  EXPECT_EQ(twr::fourCCText(('T' << 24) | ('G' << 16) | ('W' << 8) | 'R'), "TGWR");
  // 0x41 and 0x42 print as A and B. The two bytes between them appear as \x and two upper-case hex
  // digits.
  EXPECT_EQ(twr::fourCCText(0x41000A42), "A\\x00\\x0AB");
}
