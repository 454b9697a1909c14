// SPDX-License-Identifier: GPL-3.0-or-later
// Host automation with the editor open stays real-time safe: setParameter
// from a thread other than the window's makes no allocation, free or lock
// in the editor. This binary links the allocation and lock counter (which
// counts nothing of the kind under the sanitizers, which own malloc).
#include <gtest/gtest.h>

#include <thread>

#include "AllocCounter.h"
#include "StringSynthEdit.h"
#include "StringSynthEditor.h"
#include "SynthEngine.h"

#ifndef TW_SANITIZED
namespace {
intptr_t hostCallback(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}
}  // namespace
#endif

TEST(EditorRealtime, AutomationFromTheAudioThreadWithTheEditorOpen) {
#ifdef TW_SANITIZED
  GTEST_SKIP() << "the sanitizers own the allocation functions";
#else
  auto* effect = new StringSynthEdit(hostCallback);
  auto* editor = dynamic_cast<StringSynthEditor*>(effect->getEditor());
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->open(nullptr));
  editor->idle();
  std::thread audio([&] {
    allocs::watching.store(true);
    for (int round = 0; round < 4; ++round)
      for (int i = 0; i < kNumParams; ++i) effect->setParameter(i, float(round) / 3.0f);
    allocs::watching.store(false);
  });
  audio.join();
  EXPECT_EQ(allocs::allocations.load(), 0);
  EXPECT_EQ(allocs::frees.load(), 0);
  EXPECT_EQ(allocs::locks.load(), 0);
  // The window thread picks the changes up at its next idle.
  editor->idle();
  for (int i = 0; i < kNumParams; ++i)
    EXPECT_FLOAT_EQ(editor->views(i).control->getValue(), effect->getParameter(i)) << i;
  delete effect;
#endif
}
