// SPDX-License-Identifier: GPL-3.0-or-later
// The X11 host of the menu window test: the effect linked in, its editor
// made with stand-in musician settings that print what the menu switches,
// opened in a top-level window and idled every 10 ms. Commands on
// standard input:
//   menu       prints MENU and the open menu's items, "|"-separated (none: -)
//   check DIR  compares a screenshot with the offscreen picture (MATCH/DIFF)
//   quit       closes the editor
#include <poll.h>

#include <cstdio>
#include <string>

#include "CPopupMenu.h"
#include "EditorFactory.h"
#include "MusicianSettings.h"
#include "StringSynthEdit.h"
#include "StringSynthEditor.h"
#include "X11HostWindow.h"

namespace {

struct PrintingSettings : MusicianSettings {
  bool pedal = false;
  std::string name = "12-tone equal";
  bool sustainPedal() const override { return pedal; }
  void setSustainPedal(bool on) override {
    pedal = on;
    std::printf("PEDAL %d\n", on ? 1 : 0);
    std::fflush(stdout);
  }
  const char* tuningName() const override { return name.c_str(); }
  void useEqualTuning() override {
    name = "12-tone equal";
    std::printf("EQUAL\n");
    std::fflush(stdout);
  }
  bool loadScalaTuning(const char* path, char*, int) override {
    name = "loaded";
    std::printf("LOADED %s\n", path);
    std::fflush(stdout);
    return true;
  }
};

}  // namespace

int main() {
  PrintingSettings settings;
  auto* synth = new StringSynthEdit(hostlines::hostCallback);
  auto* editor = static_cast<StringSynthEditor*>(createStringSynthEditor(synth, &settings));
  if (!editor) return 1;
  synth->setEditor(editor);
  AEffect* effect = synth->getAeffect();
  HostWindow window;
  if (!window.open(effect)) return 1;
  for (;;) {
    hostlines::call(effect, effEditIdle);
    pollfd p{0, POLLIN, 0};
    if (poll(&p, 1, 10) <= 0) continue;
    char buffer[512];
    if (!std::fgets(buffer, sizeof buffer, stdin)) break;
    const std::string line = buffer;
    if (line.rfind("menu", 0) == 0) {
      std::string items;
      if (auto* menu = dynamic_cast<CPopupMenu*>(editor->getFrame()->getModalView()))
        for (int i = 0; i < menu->getNbItems(); ++i)
          items += std::string(i ? "|" : "") + menu->getItemText(i);
      std::printf("MENU %s\n", items.empty() ? "-" : items.c_str());
    } else if (line.rfind("check ", 0) == 0) {
      window.answerCheck(effect, line.substr(6), "editor-menu");
    } else if (line.rfind("quit", 0) == 0) {
      break;
    }
    std::fflush(stdout);
  }
  window.close(effect);  // effClose deletes the effect with its editor
  std::printf("BYE\n");
  return 0;
}
