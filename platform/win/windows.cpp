// Window classes, windows and their longs, capture and focus: the part of the
// window layer that does not depend on the window system.
#include <cstring>
#include <deque>
#include <utility>

#include "platform/win/window_internal.h"

namespace {

// Owns copies of the class's strings; cls is the caller's class with its name and menu_name
// pointers aimed at these copies, so the caller's strings need not outlive the registration.
struct class_entry {
  std::string name;
  std::string menu_name;
  win_class cls;
  uint16_t atom;
};

// A deque, so appending never moves earlier entries and the &cls pointers win_find_class hands out
// stay valid as classes are added; an erase in win_unregister_class may move the others.
std::deque<class_entry>& classes() {
  static std::deque<class_entry> list;
  return list;
}

// Each registration takes the next atom; none is given back on unregistering.
uint16_t next_atom = 0xC000;
win_window* capture_window = nullptr;
// Texts noted by win_note_error since the last win_forget_errors.
std::vector<std::string> errors;
win_window* focus_window = nullptr;

bool alive(win_window* w) { return w != nullptr && win_is_window(w); }

// Offsets step 4 bytes per slot, though each slot holds a whole intptr_t. With 20 extra bytes
// there are 5 slots: offset 16 gives index 4, while 20, 6 and -4 give -1.
int long_index(win_window* w, int offset) {
  if (offset < 0 || offset % 4 != 0) return -1;
  int index = offset / 4;
  return index < static_cast<int>(w->longs.size()) ? index : -1;
}

}  // namespace

// Every window from its backend creation until its destruction, in creation order.
std::vector<win_window*>& win_live_windows() {
  static std::vector<win_window*> list;
  return list;
}

const win_class* win_find_class(const char* name) {
  if (name == nullptr) return nullptr;
  for (const class_entry& e : classes()) {
    if (e.name == name) return &e.cls;
  }
  return nullptr;
}

// Empty or missing names, classes without a procedure, negative extra bytes and names already
// registered all give 0.
uint16_t win_register_class(const win_class* cls) {
  if (cls == nullptr || cls->name == nullptr || cls->name[0] == '\0' || cls->proc == nullptr ||
      cls->extra_bytes < 0 || win_find_class(cls->name) != nullptr) {
    return 0;
  }
  class_entry& e = classes().emplace_back();
  e.name = cls->name;
  e.menu_name = cls->menu_name ? cls->menu_name : "";
  e.cls = *cls;
  // Re-aimed after the copy, which still pointed at the caller's strings.
  e.cls.name = e.name.c_str();
  e.cls.menu_name = cls->menu_name ? e.menu_name.c_str() : nullptr;
  e.atom = next_atom++;
  return e.atom;
}

uint16_t win_class_atom(const char* name) {
  for (const class_entry& e : classes()) {
    if (name != nullptr && e.name == name) return e.atom;
  }
  return 0;
}

// A class still used by any live window stays registered and 0 is returned; a null name is
// compared as the empty string, which registration never accepts.
int win_unregister_class(const char* name) {
  auto& list = classes();
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->name == (name ? name : "")) {
      for (win_window* w : win_live_windows()) {
        if (w->class_name == it->name) return 0;  // still in use
      }
      list.erase(it);
      return 1;
    }
  }
  return 0;
}

// A pointer is only dereferenced once it is found in the live list, so a freed one is refused by
// its address alone.
int win_is_window(win_window* window) {
  if (window == nullptr) return 0;
  for (win_window* w : win_live_windows()) {
    if (w == window) return w->magic == WIN_WINDOW_MAGIC;
  }
  return 0;
}

void win_forget_errors() { errors.clear(); }

void win_note_error(std::string text) { errors.push_back(std::move(text)); }

int win_error_count() { return static_cast<int>(errors.size()); }

const char* win_error_text(int index) {
  if (index < 0 || index >= win_error_count()) return nullptr;
  return errors[static_cast<size_t>(index)].c_str();
}

int win_window_count() { return static_cast<int>(win_live_windows().size()); }

win_window* win_create_window(const char* class_name, const char* title, uint32_t style, int x,
                              int y, int width, int height, void* create_param) {
  // Errors are forgotten first, so after the call win_error_count holds only what this creation
  // noted.
  win_forget_errors();
  const win_class* cls = win_find_class(class_name);
  if (cls == nullptr || !win_init()) return nullptr;
  auto* w = new win_window{};
  w->magic = WIN_WINDOW_MAGIC;
  w->class_name = cls->name;
  w->proc = cls->proc;
  w->background = cls->background;
  // Extra bytes rounded up to whole 4-byte slots: 5 bytes give 2 slots, 20 give 5.
  w->longs.assign(static_cast<size_t>((cls->extra_bytes + 3) / 4), 0);
  w->style = style;
  w->title = title ? title : "";
  w->x = x;
  w->y = y;
  // Sizes below 1 become 1, so the client rect is never empty.
  w->width = width > 0 ? width : 1;
  w->height = height > 0 ? height : 1;
  if (!win_backend_create(w)) {
    // Magic cleared before delete, as in win_destroy_window.
    w->magic = 0;
    delete w;
    return nullptr;
  }
  // Listed before WIN_CREATE so the procedure can already use the window calls, which all check
  // liveness first.
  win_live_windows().push_back(w);
  if (win_send_message(w, WIN_CREATE, 0, reinterpret_cast<win_lparam>(create_param)) == -1) {
    win_destroy_window(w);
    return nullptr;
  }
  // The client size is known at once, so that whatever the window shows gets
  // a valid viewport before the first paint.
  if (!alive(w)) return nullptr;
  win_send_message(w, WIN_SIZE, WIN_SIZE_RESTORED, win_make_lparam(w->width, w->height));
  // The procedure may destroy the window from any of these messages, so liveness is checked after
  // each one.
  if (alive(w) && (style & WIN_STYLE_VISIBLE)) win_show_window(w, WIN_SW_SHOW);
  return alive(w) ? w : nullptr;
}

int win_destroy_window(win_window* window) {
  if (!alive(window)) return 0;
  // WIN_DESTROY is sent while the window is still live, so the procedure can still read its longs.
  win_send_message(window, WIN_DESTROY, 0, 0);
  if (!alive(window)) return 1;  // destroyed again from inside WIN_DESTROY
  // Capture, focus and timers are dropped before the memory goes, so none of them is left pointing
  // at a freed window.
  if (capture_window == window) win_release_capture();
  if (focus_window == window) focus_window = nullptr;
  win_kill_window_timers(window);
  auto& list = win_live_windows();
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (*it == window) {
      list.erase(it);
      break;
    }
  }
  win_backend_destroy(window);
  window->magic = 0;
  delete window;
  return 1;
}

// Returns the visibility before the call. When nothing changes no message is sent, and only
// WIN_SW_SHOW on a shown window moves focus to it.
int win_show_window(win_window* window, int command) {
  if (!alive(window)) return 0;
  int was_visible = window->visible ? 1 : 0;
  bool show = command != WIN_SW_HIDE;
  if (show == window->visible) {
    if (show && command == WIN_SW_SHOW) win_set_focus(window);
    return was_visible;
  }
  window->visible = show;
  win_backend_show(window, show);
  win_send_message(window, WIN_SHOW, show ? 1 : 0, 0);
  if (show && alive(window)) {
    win_send_message(window, WIN_SIZE, WIN_SIZE_RESTORED,
                     win_make_lparam(window->width, window->height));
    if (alive(window)) {
      window->needs_paint = true;
      window->needs_erase = true;
      if (command == WIN_SW_SHOW) win_set_focus(window);
    }
  }
  return was_visible;
}

int win_is_visible(win_window* window) { return alive(window) && window->visible ? 1 : 0; }

int win_set_window_text(win_window* window, const char* text) {
  if (!alive(window)) return 0;
  window->title = text ? text : "";
  win_backend_set_title(window);
  return 1;
}

// On any failure after the buffer check the buffer holds an empty string. Example: a 14-character
// title into size 8 copies 7 characters and returns 7.
int win_get_window_text(win_window* window, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  buffer[0] = '\0';
  if (!alive(window)) return 0;
  size_t n = window->title.size();
  if (n > static_cast<size_t>(size - 1)) n = static_cast<size_t>(size - 1);
  memcpy(buffer, window->title.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

int win_get_client_rect(win_window* window, win_rect* rect) {
  if (!alive(window) || rect == nullptr) return 0;
  *rect = {0, 0, window->width, window->height};
  return 1;
}

// Adds the window's position, so client point (5, 6) of a window at (100, 50) becomes (105, 56).
int win_client_to_screen(win_window* window, win_point* point) {
  if (!alive(window) || point == nullptr) return 0;
  point->x += window->x;
  point->y += window->y;
  return 1;
}

intptr_t win_get_window_long(win_window* window, int offset) {
  if (!alive(window)) return 0;
  int i = long_index(window, offset);
  return i < 0 ? 0 : window->longs[static_cast<size_t>(i)];
}

intptr_t win_set_window_long(win_window* window, int offset, intptr_t value) {
  if (!alive(window)) return 0;
  int i = long_index(window, offset);
  if (i < 0) return 0;
  intptr_t old = window->longs[static_cast<size_t>(i)];
  window->longs[static_cast<size_t>(i)] = value;
  return old;
}

win_window* win_set_capture(win_window* window) {
  win_window* previous = capture_window;
  // A window that is not live leaves capture as it was.
  if (!alive(window)) return previous;
  capture_window = window;
  win_backend_capture(true);
  return previous;
}

// Always returns 1; the backend is told only if something was captured.
int win_release_capture() {
  if (capture_window != nullptr) win_backend_capture(false);
  capture_window = nullptr;
  return 1;
}

win_window* win_get_capture() { return alive(capture_window) ? capture_window : nullptr; }

// Null clears focus without calling the backend; a window that is not live changes nothing.
win_window* win_set_focus(win_window* window) {
  win_window* previous = win_get_focus();
  if (window != nullptr && !alive(window)) return previous;
  focus_window = window;
  if (window != nullptr) win_backend_set_focus(window);
  return previous;
}

// Records focus without calling win_backend_set_focus, unlike win_set_focus; a window that is not
// live clears it.
void win_focus_changed(win_window* window) { focus_window = alive(window) ? window : nullptr; }

win_window* win_get_focus() { return alive(focus_window) ? focus_window : nullptr; }
