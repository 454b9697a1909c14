// SPDX-License-Identifier: GPL-3.0-or-later
// Presets moved in and out of a plug-in in this process (the mock
// instrument), so the plug-in's state after a refused file can be seen.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "FileIo.h"
#include "PluginHost.h"
#include "PresetIo.h"
#include "ToolRunner.h"

namespace {

twr::BankPreset bankOf(const twr::PluginHost& host) {
  twr::BankPreset bank;
  std::string error;
  EXPECT_TRUE(twr::captureBankPreset(host, true, bank, error)) << error;
  return bank;
}

}  // namespace

TEST(PresetIo, RefusedFilesLeaveEveryProgramAsItWas) {
  const twtest::ScratchDir scratch;
  const std::string& dir = scratch.path;
  twr::PluginHost host;
  std::string error;
  ASSERT_TRUE(host.load(TW_MOCK_PLUGIN, 44100, 64, error)) << error;
  host.setProgram(2);
  host.setParameter(1, 0.75f);
  ASSERT_TRUE(twr::saveBankFile(host, dir + "/good.fxb", false, error)) << error;
  ASSERT_TRUE(twr::saveProgramFile(host, dir + "/good.fxp", false, error)) << error;

  std::vector<uint8_t> bank, program;
  ASSERT_TRUE(twr::readWholeFile(dir + "/good.fxb", 1 << 20, bank, error));
  ASSERT_TRUE(twr::readWholeFile(dir + "/good.fxp", 1 << 20, program, error));
  // A bank whose last program holds a value above 1: the first three
  // programs are fine, yet none may be loaded.
  std::vector<uint8_t> lastBad = bank;
  const uint8_t two[4] = {0x40, 0, 0, 0};  // 2.0f in its last value
  std::copy(two, two + 4, lastBad.end() - 4);
  std::vector<uint8_t> programBad = program;
  programBad[program.size() - 8] = 0x7F;  // NaN in its second value
  programBad[program.size() - 7] = 0xC0;
  ASSERT_TRUE(twr::writeWholeFile(dir + "/bad.fxb", lastBad, error));
  ASSERT_TRUE(twr::writeWholeFile(dir + "/bad.fxp", programBad, error));

  host.setProgram(0);
  const twr::BankPreset before = bankOf(host);
  EXPECT_FALSE(twr::loadBankFile(host, dir + "/bad.fxb", error));
  EXPECT_NE(error.find("program 3 of the bank: parameter 2 holds 2"), std::string::npos) << error;
  EXPECT_FALSE(twr::loadProgramFile(host, dir + "/bad.fxp", error));
  EXPECT_NE(error.find("parameter 1 holds nan"), std::string::npos) << error;
  EXPECT_EQ(bankOf(host).chunk, before.chunk);
  EXPECT_EQ(host.program(), 0);

  // The good files load: the program into the current slot, the bank whole.
  ASSERT_TRUE(twr::loadProgramFile(host, dir + "/good.fxp", error)) << error;
  EXPECT_EQ(host.getParameter(1), 0.75f);
  EXPECT_EQ(host.programName(), "Quarter");
  EXPECT_EQ(host.program(), 0);
  ASSERT_TRUE(twr::loadBankFile(host, dir + "/good.fxb", error)) << error;
  EXPECT_EQ(host.program(), 2);
}

TEST(PluginHost, AnswersTheCallsAPlugInMakesWhileLoading) {
  const struct {
    int32_t opcode;
    intptr_t answer;
  } cases[] = {
      {audioMasterVersion, 2400},
      {audioMasterGetSampleRate, 44100},  // no host loading: the defaults
      {audioMasterGetBlockSize, 512},
      {audioMasterGetTime, 0},
      {audioMasterSizeWindow, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(twr::PluginHost::hostCallback(nullptr, c.opcode, 0, 0, nullptr, 0), c.answer)
        << c.opcode;
  char yes[] = "sendVstMidiEvent", no[] = "sizeWindow";
  EXPECT_EQ(twr::PluginHost::hostCallback(nullptr, audioMasterCanDo, 0, 0, yes, 0), 1);
  EXPECT_EQ(twr::PluginHost::hostCallback(nullptr, audioMasterCanDo, 0, 0, no, 0), 0);
  EXPECT_EQ(twr::PluginHost::hostCallback(nullptr, audioMasterCanDo, 0, 0, nullptr, 0), 0);

  twr::PluginHost host;
  std::string error;
  ASSERT_TRUE(host.load(TW_MOCK_PLUGIN, 96000, 32, error)) << error;
  EXPECT_EQ(twr::PluginHost::hostCallback(host.effect(), audioMasterGetSampleRate, 0, 0, nullptr, 0),
            96000);
  EXPECT_EQ(twr::PluginHost::hostCallback(host.effect(), audioMasterGetBlockSize, 0, 0, nullptr, 0),
            32);
}
