// SPDX-License-Identifier: GPL-3.0-or-later
// The instantiated class: the editor follows every stored change, and the
// entry refuses instances once an editor could not be made.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "RecordingEditor.h"
#include "StringSynthEdit.h"
#include "TestHost.h"

namespace {

// Creates effects through the entry function and checks what reaches the editor and the host when
// state changes. Most calls go through the AEffect function pointers, as a host would make them.
// Results come back through globals: gEditorLog holds what the editor was told, gHost what the
// host was asked, and gReadback what a host could read during a callback. These globals outlive a
// single test, so each test resets the ones it reads before it creates an effect.
TEST(PluginEdit, EditorFollowsEveryStoredChange) {
  gHost = HostState{};
  gEditorLog = EditorLog{};
  AEffect* e = createTanglewireEffect(testHostCallback);
  ASSERT_NE(e, nullptr);
  // Construction applies program 0 before the editor exists.
  EXPECT_TRUE(gEditorLog.parameters.empty());
  EXPECT_TRUE(e->flags & effFlagsHasEditor);
  EXPECT_EQ(e->uniqueID, 0x54475752);

  e->setParameter(e, kWarp, 0.3f);
  ASSERT_EQ(gEditorLog.parameters.size(), 1u);
  EXPECT_EQ(gEditorLog.parameters[0], std::make_pair(int32_t(kWarp), 0.3f));

  gEditorLog.parameters.clear();
  e->dispatcher(e, effSetProgram, 0, 2, nullptr, 0);
  EXPECT_EQ(gEditorLog.parameters.size(), 38u);

  gEditorLog.parameters.clear();
  // Index 38 is one past the last parameter. This call, the NaN and the overflowing value (12 *
  // 1e38 exceeds the largest float) must store nothing, so the editor must hear nothing.
  e->setParameter(e, 38, 0.5f);
  e->setParameter(e, kWarp, std::numeric_limits<float>::quiet_NaN());
  e->setParameter(e, kBodyType1, 1e38f);  // its grid step would be infinite
  EXPECT_TRUE(gEditorLog.parameters.empty());

  // The editor's own knobs go through setParameterAutomated: stored, shown
  // and told to the host.
  gHost.clear();
  // setParameterAutomated, beginEdit and endEdit have no slot in the AEffect record, so they are
  // reached through the C++ object behind it.
  auto* effect = static_cast<AudioEffectX*>(e->object);
  effect->setParameterAutomated(kMix, 0.5f);
  EXPECT_EQ(e->getParameter(e, kMix), 0.5f);
  ASSERT_EQ(gEditorLog.parameters.size(), 1u);
  ASSERT_EQ(gHost.count(audioMasterAutomate), 1);
  EXPECT_EQ(gHost.calls.back().index, kMix);
  EXPECT_EQ(gHost.calls.back().opt, 0.5f);
  effect->beginEdit(kMix);
  effect->endEdit(kMix);
  EXPECT_EQ(gHost.count(audioMasterBeginEdit), 1);
  EXPECT_EQ(gHost.count(audioMasterEndEdit), 1);

  ERect* rect = nullptr;
  EXPECT_EQ(e->dispatcher(e, effEditGetRect, 0, 0, &rect, 0), 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->right, 851);
  closeEffect(e);
  EXPECT_EQ(gEditorLog.destroyed, 1);  // deleted with the effect
}

// Hosts call back into the plug-in from inside its callbacks: whatever they
// read there already shows the change they are being told of.
struct Readback {
  // Starts at -1, a value the test never sets, so a callback that did not come cannot pass for a
  // read of 0.25.
  float automated = -1.0f;
  std::string automatedText, refreshedText, refreshedName;
  int32_t programDuringMains = -1;
};
Readback gReadback;

void readBack(AEffect* e, int32_t opcode, int32_t index) {
  char text[64] = {};
  switch (opcode) {
    case audioMasterAutomate:
      gReadback.automated = e->getParameter(e, index);
      e->dispatcher(e, effGetParamDisplay, index, 0, text, 0);
      gReadback.automatedText = text;
      break;
    case audioMasterUpdateDisplay:
      e->dispatcher(e, effGetParamDisplay, kFilterSustain, 0, text, 0);
      gReadback.refreshedText = text;
      e->dispatcher(e, effGetProgramName, 0, 0, text, 0);
      gReadback.refreshedName = text;
      break;
    case audioMasterWantMidi:
      gReadback.programDuringMains = int32_t(e->dispatcher(e, effGetProgram, 0, 0, nullptr, 0));
      break;
    default:
      break;
  }
}

TEST(PluginEdit, HostReadsTheNewStateFromInsideItsCallbacks) {
  gHost = HostState{};
  gEditorLog = EditorLog{};
  gReadback = Readback{};
  AEffect* e = createTanglewireEffect(testHostCallback);
  ASSERT_NE(e, nullptr);
  // Hooked up after creation, so callbacks made while the effect is being built do not run
  // readBack.
  gHost.reenter = readBack;

  static_cast<AudioEffectX*>(e->object)->setParameterAutomated(kWarp, 0.25f);
  EXPECT_EQ(gReadback.automated, 0.25f);
  EXPECT_EQ(gReadback.automatedText, "0.2500");

  VstMidiEvent cc;
  std::memset(&cc, 0, sizeof cc);
  cc.type = kVstMidiType;
  cc.byteSize = sizeof cc;
  // Controller 1 at 127 sets kFilterSustain to 127 / 127 = 1, so the display read during the
  // refresh request must already say 100.0000.
  cc.midiData[0] = char(0xB0);
  cc.midiData[1] = 1;
  cc.midiData[2] = 127;
  VstEvents list{1, 0, {reinterpret_cast<VstEvent*>(&cc), nullptr}};
  EXPECT_EQ(e->dispatcher(e, effProcessEvents, 0, 0, &list, 0), 1);
  EXPECT_EQ(gReadback.refreshedText, "100.0000");
  EXPECT_EQ(gReadback.refreshedName, "pneumatic wire");

  e->dispatcher(e, effSetProgram, 0, 3, nullptr, 0);
  // Switching on makes the effect ask for MIDI, and readBack reads the program inside that
  // request. It must see 3, not the initial program 0.
  e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0);
  EXPECT_EQ(gReadback.programDuringMains, 3);
  // Unhooked before closing, so a callback during teardown cannot query an effect that is being
  // destroyed.
  gHost.reenter = nullptr;
  closeEffect(e);
}

TEST(PluginEdit, EditorCallsThroughTheDispatcher) {
  gHost = HostState{};
  gEditorLog = EditorLog{};
  AEffect* e = createTanglewireEffect(testHostCallback);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(dispatch(e, effSetEditKnobMode, 0, 2), 1);
  EXPECT_EQ(dispatch(e, effSetEditKnobMode, 0, 0), 0);
  EXPECT_EQ(gEditorLog.knobModes, (std::vector<int32_t>{2, 0}));
  EXPECT_EQ(dispatch(e, effEditKeyDown, 'a', 3, nullptr, 4.0f), 1);
  // 1e30 does not fit an int32_t and is expected in the record as 0, while the 4.0 of the key-down
  // call arrives as 4.
  EXPECT_EQ(dispatch(e, effEditKeyUp, 'a', 3, nullptr, 1e30f), 0);
  EXPECT_EQ(gEditorLog.keys,
            (std::vector<std::vector<int32_t>>{{1, 'a', 3, 4}, {0, 'a', 3, 0}}));
  EXPECT_EQ(dispatch(e, effVendorSpecific, 1234), 7);
  EXPECT_EQ(gEditorLog.vendorRequests, std::vector<int32_t>{1234});
  closeEffect(e);
}

TEST(PluginEdit, NullAudioMasterMakesNothing) {
  gEditorLog = EditorLog{};
  EXPECT_EQ(createTanglewireEffect(nullptr), nullptr);
  EXPECT_EQ(gEditorLog.made, 0);
}
}  // namespace
