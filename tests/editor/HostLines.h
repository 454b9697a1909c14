// SPDX-License-Identifier: GPL-3.0-or-later
// What the real-window test hosts share: a host callback that reports every
// automation and edit gesture as a line on standard output (read by
// tests/editor/x11/run_window_test.py), and a dispatcher shorthand.
#pragma once

#include <cstdint>
#include <cstdio>

#include "vst2abi.h"

namespace hostlines {

inline intptr_t hostCallback(AEffect*, int32_t opcode, int32_t index, intptr_t, void*, float opt) {
  switch (opcode) {
    case audioMasterVersion: return 2400;
    case audioMasterAutomate: std::printf("AUTOMATE %d %.6f\n", index, double(opt)); break;
    case audioMasterBeginEdit: std::printf("BEGIN %d\n", index); break;
    case audioMasterEndEdit: std::printf("END %d\n", index); break;
    default: break;
  }
  std::fflush(stdout);
  return 0;
}

inline intptr_t call(AEffect* e, int32_t op, int32_t index = 0, intptr_t value = 0,
                     void* ptr = nullptr) {
  return e->dispatcher(e, op, index, value, ptr, 0.0f);
}

}  // namespace hostlines
