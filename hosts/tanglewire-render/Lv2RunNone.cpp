// SPDX-License-Identifier: GPL-3.0-or-later
// runLv2 for builds without lilv (Windows): --lv2 is refused.
#include <cstdio>

#include "Lv2Run.h"

namespace twr {

int runLv2(const Options& o, const MidiSong&, const RenderPlan&) {
  std::fprintf(stderr, "tanglewire-render: --lv2 %s: this build of tanglewire-render hosts no LV2 plug-ins\n",
               o.lv2Uri.c_str());
  return kExitNoPlugin;
}

}  // namespace twr
