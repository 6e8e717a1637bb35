// The display model's side of the window glue for tests: named windows made
// as windows of the window layer, and CRT records that only carry their
// window information.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "display/model/crt_record.h"
#include "display/model/crt_window_info.h"
#include "display/frames/window_glue.h"
#include "platform/win/window.h"

struct fake_display {
  struct entry {
    win_window* window = nullptr;
    std::unique_ptr<crt_record> crt;
    std::unique_ptr<crt_window_info> info;
    float world[4];
  };
  static std::map<std::string, entry>& windows() {
    static std::map<std::string, entry> w;
    return w;
  }
  static crt_record*& root() {
    static crt_record* r;
    return r;
  }
  // The client size of the windows it makes.
  static win_point& size() {
    static win_point s{320, 200};
    return s;
  }
  static int& creates() {
    static int n;
    return n;
  }
  // The glue's display service as the fake provides it; a test may change a
  // slot after install().
  static kx_ntwnd_display_service& record() {
    static kx_ntwnd_display_service r;
    return r;
  }
  // Registers the windows' class and installs the record; the window system
  // must be open.
  static void install() {
    static const win_class cls{"GlueTest", 0,
                               [](win_window* w, uint32_t m, win_wparam wp, win_lparam lp) {
                                 return win_def_window_proc(w, m, wp, lp);
                               },
                               20, WIN_CURSOR_ARROW, WIN_BRUSH_BLACK, nullptr};
    win_register_class(&cls);
    windows().clear();
    size() = {320, 200};
    root() = nullptr;
    creates() = 0;
    record().KX_find_window_crt = [](const char* name, const char*) -> crt_record* {
      auto at = windows().find(name);
      return at == windows().end() ? nullptr : at->second.crt.get();
    };
    record().KX_get_named_window = [](const char* name) -> void* {
      entry& e = windows()[name];
      if (!e.window) e.window = win_create_window("GlueTest", name, WIN_STYLE_OVERLAPPED, 0, 0, size().x, size().y, nullptr);
      return e.window;
    };
    record().KX_create_window_crt = [](const char* name, const char*, void* os, Kxgl_Driver* driver, float x1,
                                          float x2, float y1, float y2) -> crt_record* {
      entry& e = windows()[name];
      e.info = std::make_unique<crt_window_info>();
      e.info->os_window = os;
      e.info->driver = driver;
      e.info->width = size().x;
      e.info->height = size().y;
      e.crt = std::make_unique<crt_record>();
      e.crt->window = e.info.get();
      e.world[0] = x1, e.world[1] = x2, e.world[2] = y1, e.world[3] = y2;
      ++creates();
      return e.crt.get();
    };
    record().KX_make_root_crt = [](crt_record* crt) { root() = crt; };
    record().KX_destroy_named_window = [](const char* name) { return windows().erase(name) ? 1 : 0; };
    record().KX_root_crt = [] { return root(); };
    kx_ntwnd_display = &record();
  }
};

