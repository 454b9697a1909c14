// SPDX-License-Identifier: GPL-3.0-or-later
// A minimal LV2 host with the plug-in's X11 UI, for the window test: it
// instantiates the plug-in through lilv, finds the UI through lilv, loads
// its binary, and opens it in a top-level window of its own, calling the
// idle interface every 10 ms. UI port writes go to the plug-in's control
// ports (followed by a run, so the plug-in takes them) and back to the UI as
// port events, as a host echoes them. Prints what it hears; commands on
// standard input:
//   plugin N   prints the plug-in's stored value of parameter N (its state)
//   set N V    the host sets port N to V and tells the UI
//   reopen     closes the UI and opens it again
//   quit       closes the UI (and checks its window is gone) and the plug-in
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <lv2/atom/atom.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Lv2Host.h"

namespace {

constexpr const char* kUri = "http://tanglewire-audio.example/plugins/tanglewire";

struct Host {
  twr::Lv2Host plugin;
  Display* display = nullptr;
  Window parent = 0;
  const LV2UI_Descriptor* ui = nullptr;
  LV2UI_Handle handle = nullptr;
  const LV2UI_Idle_Interface* idle = nullptr;
  LV2UI_Widget widget = nullptr;
  std::string bundle;
  float out[2][64] = {};
  uint64_t midi[4] = {};

  void run() {
    auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(midi);
    seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
    seq->atom.type = plugin.map(LV2_ATOM__Sequence);
    lilv_instance_connect_port(plugin.instance(), 38, seq);
    lilv_instance_connect_port(plugin.instance(), 39, out[0]);
    lilv_instance_connect_port(plugin.instance(), 40, out[1]);
    lilv_instance_run(plugin.instance(), 64);
  }
  void tellUi(uint32_t port, float value) {
    if (handle && ui->port_event) ui->port_event(handle, port, sizeof value, 0, &value);
  }
};

Host* host = nullptr;

void uiWrite(LV2UI_Controller, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
  if (format != 0 || size != sizeof(float) || port >= 38) {
    std::printf("BADWRITE %u %u %u\n", port, size, format);
    return;
  }
  float v;
  std::memcpy(&v, buffer, sizeof v);
  std::printf("WRITE %u %.6f\n", port, double(v));
  std::fflush(stdout);
  host->plugin.setControl(int(port), v);
  host->run();
  host->tellUi(port, v);
}

void uiTouch(LV2UI_Feature_Handle, uint32_t port, bool grabbed) {
  std::printf("%s %u\n", grabbed ? "GRAB" : "RELEASE", port);
  std::fflush(stdout);
}

int uiResize(LV2UI_Feature_Handle, int width, int height) {
  XResizeWindow(host->display, host->parent, unsigned(width), unsigned(height));
  XSync(host->display, False);
  std::printf("RESIZE %d x %d\n", width, height);
  std::fflush(stdout);
  return 0;
}

LV2_State_Status storeBank(LV2_State_Handle h, uint32_t key, const void* value, size_t size,
                           uint32_t, uint32_t) {
  if (key == host->plugin.map((std::string(kUri) + "#bank").c_str())) {
    auto* bank = static_cast<std::vector<uint8_t>*>(h);
    bank->assign(static_cast<const uint8_t*>(value), static_cast<const uint8_t*>(value) + size);
  }
  return LV2_STATE_SUCCESS;
}

// The plug-in's stored value of a parameter in program 0 (the current one).
float pluginValue(int index) {
  auto* state = static_cast<const LV2_State_Interface*>(
      lilv_instance_get_extension_data(host->plugin.instance(), LV2_STATE__interface));
  std::vector<uint8_t> bank;
  state->save(lilv_instance_get_handle(host->plugin.instance()), storeBank, &bank, 0, nullptr);
  float v = -1.0f;
  if (bank.size() == 5632 && index >= 0 && index < 38) std::memcpy(&v, bank.data() + index * 4, 4);
  return v;
}

unsigned children() {
  Window root, up, *list = nullptr;
  unsigned count = 0;
  XQueryTree(host->display, host->parent, &root, &up, &list, &count);
  if (list) XFree(list);
  return count;
}

bool openUi() {
  static LV2UI_Resize resize{nullptr, uiResize};
  static LV2UI_Touch touch{nullptr, uiTouch};
  LV2_Feature parentF{LV2_UI__parent, reinterpret_cast<void*>(host->parent)};
  LV2_Feature resizeF{LV2_UI__resize, &resize};
  LV2_Feature touchF{LV2_UI__touch, &touch};
  LV2_Feature idleF{LV2_UI__idleInterface, nullptr};
  const LV2_Feature* features[] = {host->plugin.features()[0], &parentF, &resizeF, &touchF, &idleF,
                                   nullptr};
  host->handle = host->ui->instantiate(host->ui, kUri, host->bundle.c_str(), uiWrite, host,
                                       &host->widget, features);
  if (!host->handle) return false;
  host->idle = static_cast<const LV2UI_Idle_Interface*>(
      host->ui->extension_data ? host->ui->extension_data(LV2_UI__idleInterface) : nullptr);
  if (!host->idle) return false;
  // The host tells a new UI every control port's value.
  for (const twr::Lv2ControlPort& c : host->plugin.controls()) host->tellUi(c.index, c.value);
  for (int i = 0; i < 20; ++i) {
    host->idle->idle(host->handle);
    usleep(10000);
  }
  XWindowAttributes a;
  XGetWindowAttributes(host->display, Window(reinterpret_cast<uintptr_t>(host->widget)), &a);
  std::printf("READY widget %d x %d children %u\n", a.width, a.height, children());
  std::fflush(stdout);
  return true;
}

void closeUi() {
  host->ui->cleanup(host->handle);
  host->handle = nullptr;
  XSync(host->display, False);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: lv2_ui_host BUNDLE_DIR\n");
    return 2;
  }
  Host h;
  host = &h;
  std::string error;
  if (!h.plugin.load(kUri, argv[1], 44100, 64, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  lilv_instance_activate(h.plugin.instance());
  h.run();

  // The UI as lilv describes it: an X11 UI and its binary.
  LilvUIs* uis = lilv_plugin_get_uis(h.plugin.plugin());
  LilvNode* x11 = lilv_new_uri(h.plugin.world(), LV2_UI__X11UI);
  std::string binary, uiUri;
  LILV_FOREACH(uis, it, uis) {
    const LilvUI* ui = lilv_uis_get(uis, it);
    if (!lilv_ui_is_a(ui, x11)) continue;
    char* path = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
    char* dir = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_bundle_uri(ui)), nullptr);
    binary = path, h.bundle = dir, uiUri = lilv_node_as_uri(lilv_ui_get_uri(ui));
    lilv_free(path);
    lilv_free(dir);
  }
  lilv_node_free(x11);
  lilv_uis_free(uis);
  if (binary.empty()) {
    std::fprintf(stderr, "no X11 UI\n");
    return 1;
  }
  void* lib = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
  auto entry = lib ? reinterpret_cast<const LV2UI_Descriptor* (*)(uint32_t)>(
                         dlsym(lib, "lv2ui_descriptor"))
                   : nullptr;
  for (uint32_t i = 0; entry && (h.ui = entry(i)); ++i)
    if (uiUri == h.ui->URI) break;
  if (!h.ui) {
    std::fprintf(stderr, "UI %s not in %s\n", uiUri.c_str(), binary.c_str());
    return 1;
  }

  for (int i = 0; i < 100 && !(h.display = XOpenDisplay(nullptr)); ++i) usleep(50000);
  if (!h.display) {
    std::fprintf(stderr, "no X display\n");
    return 1;
  }
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = 0;
  h.parent = XCreateWindow(h.display, DefaultRootWindow(h.display), 0, 0, 100, 100, 0,
                           CopyFromParent, InputOutput, CopyFromParent,
                           CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(h.display, h.parent);
  XSync(h.display, False);
  if (!openUi()) {
    std::fprintf(stderr, "the UI did not open\n");
    return 1;
  }

  for (;;) {
    if (h.handle) h.idle->idle(h.handle);
    pollfd p{0, POLLIN, 0};
    if (poll(&p, 1, 10) <= 0) continue;
    char buffer[256];
    if (!std::fgets(buffer, sizeof buffer, stdin)) break;
    const std::string line = buffer;
    if (line.rfind("plugin ", 0) == 0) {
      const int index = std::atoi(line.c_str() + 7);
      std::printf("PLUGIN %d %.6f\n", index, double(pluginValue(index)));
    } else if (line.rfind("set ", 0) == 0) {
      int index = 0;
      float value = 0;
      if (std::sscanf(line.c_str() + 4, "%d %f", &index, &value) == 2 && index >= 0 && index < 38) {
        h.plugin.setControl(index, value);
        h.run();
        h.tellUi(uint32_t(index), value);
        for (int i = 0; i < 5; ++i) {
          h.idle->idle(h.handle);
          usleep(10000);
        }
        std::printf("SET %d %.6f\n", index, double(value));
      }
    } else if (line.rfind("reopen", 0) == 0) {
      closeUi();
      std::printf("CLOSED children %u\n", children());
      if (!openUi()) std::printf("REOPEN FAILED\n");
    } else if (line.rfind("quit", 0) == 0) {
      break;
    }
    std::fflush(stdout);
  }
  closeUi();
  std::printf("CLOSED children %u\n", children());
  XDestroyWindow(h.display, h.parent);
  XCloseDisplay(h.display);
  lilv_instance_deactivate(h.plugin.instance());
  std::printf("BYE\n");
  return 0;
}
