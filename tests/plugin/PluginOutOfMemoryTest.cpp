// SPDX-License-Identifier: GPL-3.0-or-later
// An editor that cannot be made: the instance is destroyed, and every later
// entry call in the process also gives nothing.
#include <gtest/gtest.h>

#include "RecordingEditor.h"
#include "StringSynthEdit.h"
#include "TestHost.h"

TEST(PluginOutOfMemory, RefusedEditorRefusesEveryLaterInstance) {
  gHost = HostState{};
  gEditorLog = EditorLog{};
  gEditorLog.refuse = true;
  EXPECT_EQ(createTanglewireEffect(testHostCallback), nullptr);
  EXPECT_TRUE(editorOutOfMemory());
  gEditorLog.refuse = false;
  EXPECT_EQ(createTanglewireEffect(testHostCallback), nullptr);
  EXPECT_EQ(gEditorLog.made, gEditorLog.destroyed);  // made, then destroyed with its instance
}
