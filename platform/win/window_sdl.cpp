// The SDL back-end of the window layer: the driver chosen at start-up, the
// windows themselves, and the translation of SDL events into our messages.
#include <SDL.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/window_internal.h"
#include "platform/win/window_sdl.h"

namespace {

bool video_up = false;
const char* driver = nullptr;
uint32_t wake_event = 0;
uint32_t buttons_held = 0;  // WIN_MK_* button bits, as seen in our events
std::vector<std::string> open_notes;

bool display_named() {
  const char* d = getenv("DISPLAY");
  return d != nullptr && d[0] != '\0';
}
bool always() { return true; }

// The drivers in the order they are tried: a real X11 window under a display
// (also Xvfb), else SDL's offscreen windows.
struct driver_row {
  const char* name;
  bool (*wanted)();
};
const driver_row driver_table[] = {
    {"x11", display_named},
    {"offscreen", always},
};

bool open_driver(const char* name) {
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, name, SDL_HINT_OVERRIDE);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  driver = SDL_GetCurrentVideoDriver();
  return true;
}

// Key codes of SDL keys that have one of ours.
struct key_row {
  SDL_Keycode sdl;
  uint32_t vk;
};
const key_row key_table[] = {
    {SDLK_BACKSPACE, WIN_VK_BACK}, {SDLK_TAB, WIN_VK_TAB},
    {SDLK_RETURN, WIN_VK_RETURN},  {SDLK_KP_ENTER, WIN_VK_RETURN},
    {SDLK_LSHIFT, WIN_VK_SHIFT},   {SDLK_RSHIFT, WIN_VK_SHIFT},
    {SDLK_LCTRL, WIN_VK_CONTROL},  {SDLK_RCTRL, WIN_VK_CONTROL},
    {SDLK_LALT, WIN_VK_ALT},       {SDLK_RALT, WIN_VK_ALT},
    {SDLK_PAUSE, WIN_VK_PAUSE},    {SDLK_CAPSLOCK, WIN_VK_CAPITAL},
    {SDLK_ESCAPE, WIN_VK_ESCAPE},  {SDLK_SPACE, WIN_VK_SPACE},
    {SDLK_PAGEUP, WIN_VK_PRIOR},   {SDLK_PAGEDOWN, WIN_VK_NEXT},
    {SDLK_END, WIN_VK_END},        {SDLK_HOME, WIN_VK_HOME},
    {SDLK_LEFT, WIN_VK_LEFT},      {SDLK_UP, WIN_VK_UP},
    {SDLK_RIGHT, WIN_VK_RIGHT},    {SDLK_DOWN, WIN_VK_DOWN},
    {SDLK_INSERT, WIN_VK_INSERT},  {SDLK_DELETE, WIN_VK_DELETE},
    {SDLK_F1, WIN_VK_F1},          {SDLK_F2, WIN_VK_F2},
    {SDLK_F3, WIN_VK_F1 + 2},      {SDLK_F4, WIN_VK_F1 + 3},
    {SDLK_F5, WIN_VK_F1 + 4},      {SDLK_F6, WIN_VK_F1 + 5},
    {SDLK_F7, WIN_VK_F1 + 6},      {SDLK_F8, WIN_VK_F1 + 7},
    {SDLK_F9, WIN_VK_F1 + 8},      {SDLK_F10, WIN_VK_F1 + 9},
    {SDLK_F11, WIN_VK_F1 + 10},    {SDLK_F12, WIN_VK_F12},
};

// Mouse buttons: SDL button, our key flag, our down and up messages.
struct button_row {
  uint8_t sdl;
  uint32_t flag;
  uint32_t down;
  uint32_t up;
};
const button_row button_table[] = {
    {SDL_BUTTON_LEFT, WIN_MK_LBUTTON, WIN_LBUTTON_DOWN, WIN_LBUTTON_UP},
    {SDL_BUTTON_MIDDLE, WIN_MK_MBUTTON, WIN_MBUTTON_DOWN, WIN_MBUTTON_UP},
    {SDL_BUTTON_RIGHT, WIN_MK_RBUTTON, WIN_RBUTTON_DOWN, WIN_RBUTTON_UP},
};

SDL_Window* sdl_of(win_window* w) { return static_cast<SDL_Window*>(w->native); }

win_window* window_of_id(uint32_t id) {
  for (win_window* w : win_live_windows()) {
    if (w->native_id == id) return w;
  }
  return nullptr;
}

void post(win_window* w, uint32_t message, win_wparam wparam, win_lparam lparam) {
  win_queue_append({w, message, wparam, lparam, 0});
}

void post_size(win_window* w, uint32_t kind) {
  int width = 0, height = 0;
  if (kind != WIN_SIZE_MINIMIZED) {
    SDL_GetWindowSize(sdl_of(w), &width, &height);
    w->width = width;
    w->height = height;
  }
  post(w, WIN_SIZE, kind, win_make_lparam(width, height));
}

void window_event(const SDL_WindowEvent& e) {
  win_window* w = window_of_id(e.windowID);
  if (w == nullptr) return;
  switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
      post(w, WIN_SYS_COMMAND, WIN_SC_CLOSE, 0);
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      if (!(SDL_GetWindowFlags(sdl_of(w)) & SDL_WINDOW_MINIMIZED)) {
        post_size(w, (SDL_GetWindowFlags(sdl_of(w)) & SDL_WINDOW_MAXIMIZED) ? WIN_SIZE_MAXIMIZED
                                                                            : WIN_SIZE_RESTORED);
        w->needs_paint = true;
      }
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      post_size(w, WIN_SIZE_MINIMIZED);
      break;
    case SDL_WINDOWEVENT_MAXIMIZED:
      post_size(w, WIN_SIZE_MAXIMIZED);
      break;
    case SDL_WINDOWEVENT_RESTORED:
      post_size(w, WIN_SIZE_RESTORED);
      w->needs_paint = true;
      break;
    case SDL_WINDOWEVENT_MOVED:
      w->x = e.data1;
      w->y = e.data2;
      post(w, WIN_MOVE, 0, win_make_lparam(e.data1, e.data2));
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      if (!w->exposed_once) {
        w->exposed_once = true;
        post(w, WIN_NC_PAINT, 0, 0);
      }
      w->needs_paint = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      win_focus_changed(w);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      if (win_get_focus() == w) win_focus_changed(nullptr);
      break;
    default:
      break;
  }
}

uint32_t key_lparam(const SDL_KeyboardEvent& e) {
  uint32_t l = (e.repeat ? 1u << 30 : 0u) | 1u | ((e.keysym.scancode & 0xFFu) << 16);
  if (e.keysym.mod & KMOD_SHIFT) l |= WIN_KEY_SHIFT_HELD;
  if (e.keysym.mod & KMOD_CTRL) l |= WIN_KEY_CONTROL_HELD;
  return l;
}

uint32_t key_code(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<uint32_t>('A' + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<uint32_t>('0' + (k - SDLK_0));
  for (const key_row& row : key_table) {
    if (row.sdl == k) return row.vk;
  }
  return WIN_VK_OTHER;
}

const win_text_input_sink* text_sink = nullptr;

win_window* keyboard_target(uint32_t window_id) {
  win_window* w = window_of_id(window_id);
  return w ? w : win_get_focus();
}

void key_event(const SDL_KeyboardEvent& e) {
  win_window* w = keyboard_target(e.windowID);
  if (w == nullptr) return;
  post(w, e.type == SDL_KEYDOWN ? WIN_KEY_DOWN : WIN_KEY_UP, key_code(e.keysym.sym),
       static_cast<win_lparam>(key_lparam(e)));
}

void text_event(const SDL_TextInputEvent& e) {
  if (text_sink != nullptr) {
    text_sink->commit(text_sink->context, e.text);
    return;
  }
  win_window* w = keyboard_target(e.windowID);
  if (w == nullptr) return;
  uint16_t units[SDL_TEXTINPUTEVENT_TEXT_SIZE];
  const int n = win_utf8_to_utf16(e.text, units, SDL_TEXTINPUTEVENT_TEXT_SIZE);
  for (int i = 0; i < n; i++) post(w, WIN_CHAR, units[i], 1);
}

void editing_event(const SDL_TextEditingEvent& e) {
  if (text_sink != nullptr) text_sink->editing(text_sink->context, e.text, e.start, e.length);
}

// Mouse messages go to the window holding the capture when there is one,
// with coordinates relative to that window.
win_window* mouse_target(uint32_t window_id, int* x, int* y) {
  win_window* over = window_of_id(window_id);
  win_window* capture = win_get_capture();
  if (capture == nullptr) return over;
  if (over != nullptr && over != capture) {
    *x += over->x - capture->x;
    *y += over->y - capture->y;
  }
  return capture;
}

uint32_t mouse_flags() { return buttons_held | win_backend_modifiers(); }

void button_event(const SDL_MouseButtonEvent& e) {
  for (const button_row& row : button_table) {
    if (row.sdl != e.button) continue;
    if (e.type == SDL_MOUSEBUTTONDOWN) {
      buttons_held |= row.flag;
    } else {
      buttons_held &= ~row.flag;
    }
    int x = e.x, y = e.y;
    win_window* w = mouse_target(e.windowID, &x, &y);
    if (w == nullptr) return;
    post(w, e.type == SDL_MOUSEBUTTONDOWN ? row.down : row.up, mouse_flags(),
         win_make_lparam(x, y));
  }
}

void motion_event(const SDL_MouseMotionEvent& e) {
  int x = e.x, y = e.y;
  win_window* w = mouse_target(e.windowID, &x, &y);
  if (w == nullptr) return;
  if (win_get_capture() == nullptr) post(w, WIN_SET_CURSOR, 0, win_make_lparam(WIN_HT_CLIENT, 0));
  post(w, WIN_MOUSE_MOVE, mouse_flags(), win_make_lparam(x, y));
}

bool translate(const SDL_Event& e) {
  switch (e.type) {
    case SDL_WINDOWEVENT: window_event(e.window); return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP: key_event(e.key); return true;
    case SDL_TEXTINPUT: text_event(e.text); return true;
    case SDL_TEXTEDITING: editing_event(e.edit); return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: button_event(e.button); return true;
    case SDL_MOUSEMOTION: motion_event(e.motion); return true;
    // A signal (SIGINT, SIGTERM) asks the program to end as WIN_QUIT would.
    case SDL_QUIT: win_post_quit_message(0); return true;
    default: return e.type == wake_event;
  }
}

// See win_window_memory_epoch.
uint32_t memory_epoch = 0;

SDL_Surface* window_surface(win_window* w) {
  if (w->native == nullptr || (w->style & WIN_STYLE_OPENGL)) return nullptr;
  SDL_Surface* s = SDL_GetWindowSurface(sdl_of(w));
  if (s != nullptr && s->pixels != w->memory_seen) {
    w->memory_seen = s->pixels;
    ++memory_epoch;
  }
  return s;
}

// SDL's box waits in a loop of its own that SIGTERM and SIGINT do not end:
// they only leave a quit for the event loop, which is not read until someone
// clicks OK. So the box is shown by a child process in a process group of its
// own (SDL may fork again to show it), while this thread waits for the child
// and watches for that quit; a quit closes the box, and stays queued so that
// the run then ends as it would have without the box. True when the box was
// shown (or closed by a quit); false when it could not be, and nothing was
// waited for.
bool show_box_apart(uint32_t flags, const char* caption, const char* text, SDL_Window* parent) {
  SDL_PumpEvents();
  if (SDL_HasEvent(SDL_QUIT)) return false;  // ending already: no one is there to click
  fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return SDL_ShowSimpleMessageBox(flags, caption, text, parent) == 0;
  if (child == 0) {
    setpgid(0, 0);
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    _exit(SDL_ShowSimpleMessageBox(flags, caption, text, parent) == 0 ? 0 : 1);
  }
  setpgid(child, child);  // also here, so that the kill below cannot miss
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (done < 0 && errno != EINTR) return true;
    SDL_PumpEvents();
    if (SDL_HasEvent(SDL_QUIT)) break;
    SDL_Delay(20);
  }
  kill(-child, SIGKILL);
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

// Opens the window system unless it is open. The drivers that fail on the
// way are kept in open_notes until a caller of win_init sees them.
void bring_video_up() {
  if (video_up) return;
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Our pixels are drawn in memory and copied as they are; a GPU renderer
  // behind the window surface would only cost start-up time.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  open_notes.clear();
  const char* asked = getenv("SDL_VIDEODRIVER");
  bool open = asked != nullptr && asked[0] != '\0' && open_driver(asked);
  for (const driver_row& row : driver_table) {
    if (open) break;
    if (!row.wanted()) continue;
    open = open_driver(row.name);
    if (!open) open_notes.push_back(std::string("cannot open the ") + row.name + " driver (" + SDL_GetError() + ")");
  }
  if (!open) return;
  wake_event = SDL_RegisterEvents(1);
  video_up = true;
}

}  // namespace

int win_init() {
  win_forget_errors();
  bring_video_up();
  for (std::string& note : open_notes) win_note_error(std::move(note));
  open_notes.clear();
  return video_up ? 1 : 0;
}

int win_query_screen(int* width, int* height, int* bits_per_pixel) {
  // Opened here for good rather than for the question alone: the window
  // system comes up anyway when the first window opens, and a second
  // connection to the display made just before can be refused.
  bring_video_up();
  SDL_DisplayMode mode;
  if (!video_up || SDL_GetDesktopDisplayMode(0, &mode) != 0 || mode.w <= 0 || mode.h <= 0) return 0;
  if (width) *width = mode.w;
  if (height) *height = mode.h;
  if (bits_per_pixel) *bits_per_pixel = int(SDL_BITSPERPIXEL(mode.format));
  return 1;
}

void win_shutdown() {
  while (!win_live_windows().empty()) win_destroy_window(win_live_windows().back());
  if (video_up) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  video_up = false;
  driver = nullptr;
  buttons_held = 0;
}

const char* win_driver_name() { return video_up ? driver : nullptr; }

SDL_Window* win_sdl_window(win_window* window) {
  return win_is_window(window) ? sdl_of(window) : nullptr;
}

bool win_backend_ready() { return video_up; }

uint32_t win_window_memory_epoch() { return memory_epoch; }

bool win_backend_pump(int timeout_ms) {
  // Events may resize a window, after which its memory is no longer good.
  ++memory_epoch;
  SDL_Event e;
  bool got = SDL_PollEvent(&e) || (timeout_ms != 0 && SDL_WaitEventTimeout(&e, timeout_ms));
  if (!got) return false;
  bool any = false;
  do {
    any = translate(e) || any;
  } while (SDL_PollEvent(&e));
  return any;
}

void win_backend_wake() {
  if (!video_up || wake_event == static_cast<uint32_t>(-1)) return;
  SDL_Event e{};
  e.type = wake_event;
  SDL_PushEvent(&e);
}

bool win_backend_create(win_window* w) {
  uint32_t flags = SDL_WINDOW_HIDDEN;
  flags |= (w->style & WIN_STYLE_POPUP) ? SDL_WINDOW_BORDERLESS : SDL_WINDOW_RESIZABLE;
  // The visual of an OpenGL window is chosen when it is made: a double
  // buffer and a stencil for the drawing mask. SDL's offscreen and dummy
  // windows get no context of SDL's: off-screen contexts draw in memory.
  const char* driver = SDL_GetCurrentVideoDriver();
  if ((w->style & WIN_STYLE_OPENGL) && driver && strcmp(driver, "offscreen") != 0 && strcmp(driver, "dummy") != 0) {
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    flags |= SDL_WINDOW_OPENGL;
  }
  SDL_Window* s = SDL_CreateWindow(w->title.c_str(), w->x, w->y, w->width, w->height, flags);
  if (s == nullptr && (flags & SDL_WINDOW_OPENGL)) {
    // No visual for OpenGL: the window is made all the same, and its
    // drawing goes off-screen.
    win_note_error(std::string("no OpenGL visual for a window (") + SDL_GetError() + ")");
    s = SDL_CreateWindow(w->title.c_str(), w->x, w->y, w->width, w->height, flags & ~SDL_WINDOW_OPENGL);
  }
  if (s == nullptr) {
    win_note_error(std::string("cannot create a window (") + SDL_GetError() + ")");
    return false;
  }
  w->native = s;
  w->native_id = SDL_GetWindowID(s);
  ++memory_epoch;
  SDL_GetWindowSize(s, &w->width, &w->height);
  return true;
}

void win_backend_destroy(win_window* w) {
  ++memory_epoch;
  w->memory_seen = nullptr;
  if (w->native) SDL_DestroyWindow(sdl_of(w));
  w->native = nullptr;
  w->native_id = 0;
}

void win_backend_show(win_window* w, bool show) {
  ++memory_epoch;
  if (show) {
    SDL_ShowWindow(sdl_of(w));
  } else {
    SDL_HideWindow(sdl_of(w));
  }
}

void win_backend_set_title(win_window* w) { SDL_SetWindowTitle(sdl_of(w), w->title.c_str()); }

void win_backend_set_focus(win_window* w) {
  if (w->visible) SDL_SetWindowInputFocus(sdl_of(w));  // not every driver can; that is fine
}

void win_backend_capture(bool on) { SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE); }

void win_backend_erase(win_window* w) {
  SDL_Surface* s = window_surface(w);
  if (s == nullptr) return;
  uint8_t v = w->background == WIN_BRUSH_WHITE ? 255 : 0;
  SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, v, v, v));
  SDL_UpdateWindowSurface(sdl_of(w));
  w->shown_surface = nullptr;  // the picture is gone: the next one goes whole
}

uint32_t win_backend_modifiers() {
  SDL_Keymod mod = SDL_GetModState();
  return ((mod & KMOD_SHIFT) ? WIN_MK_SHIFT : 0u) | ((mod & KMOD_CTRL) ? WIN_MK_CONTROL : 0u);
}

int win_get_cursor_pos(win_point* point) {
  if (point == nullptr || !video_up) return 0;
  SDL_GetGlobalMouseState(&point->x, &point->y);
  return 1;
}

int win_screen_width() {
  SDL_Rect r;
  if (!win_init() || SDL_GetDisplayBounds(0, &r) != 0) return 0;
  return r.w;
}

int win_screen_height() {
  SDL_Rect r;
  if (!win_init() || SDL_GetDisplayBounds(0, &r) != 0) return 0;
  return r.h;
}

int win_message_box(win_window* owner, const char* text, const char* caption, uint32_t style) {
  text = text ? text : "";
  caption = caption ? caption : "";
  // Only a real display can show a box that someone can click; offscreen
  // (tests, no display) the text goes to standard error and nothing waits.
  if (video_up && driver != nullptr && strcmp(driver, "x11") == 0) {
    uint32_t flags = (style & 0xF0) == WIN_MB_ICON_ERROR     ? SDL_MESSAGEBOX_ERROR
                     : (style & 0xF0) == WIN_MB_ICON_WARNING ? SDL_MESSAGEBOX_WARNING
                                                             : SDL_MESSAGEBOX_INFORMATION;
    SDL_Window* parent = win_is_window(owner) ? sdl_of(owner) : nullptr;
    if (show_box_apart(flags, caption, text, parent)) return 1;
  }
  size_t n = strlen(text);
  fprintf(stderr, "%s%s%s%s", caption, caption[0] ? ": " : "", text,
          n == 0 || text[n - 1] != '\n' ? "\n" : "");
  return 1;
}

int win_present_pixels(win_window* window, const uint32_t* pixels, int width, int height,
                       int stride_bytes) {
  const win_rect whole{0, 0, width, height};
  return win_present_pixels_area(window, pixels, width, height, stride_bytes, &whole);
}

int win_present_pixels_area(win_window* window, const uint32_t* pixels, int width, int height,
                            int stride_bytes, const win_rect* area) {
  if (!win_is_window(window) || pixels == nullptr || width <= 0 || height <= 0 ||
      stride_bytes < width * 4 || area == nullptr) {
    return 0;
  }
  SDL_Surface* dst = window_surface(window);
  if (dst == nullptr) return 0;
  // A surface the window has not shown in full yet (a new window, or one
  // made again after a resize) holds nothing of the picture: all of it goes.
  const bool whole = dst != window->shown_surface;
  const int left = whole ? 0 : std::max(area->left, 0), top = whole ? 0 : std::max(area->top, 0);
  const int right = whole ? width : std::min(area->right, width);
  const int bottom = whole ? height : std::min(area->bottom, height);
  if (left >= right || top >= bottom) return 1;
  SDL_Rect from{left, top, right - left, bottom - top};
  SDL_Rect to = from;
  if (pixels == dst->pixels) {
    // Drawn in the window's own memory (win_window_memory): only shown.
    if (!SDL_IntersectRect(&from, &dst->clip_rect, &to)) to = SDL_Rect{0, 0, 0, 0};
  } else if (dst->format->format == SDL_PIXELFORMAT_RGB888 && !SDL_MUSTLOCK(dst)) {
    // The window's own format: the rows are copied as they are, which is
    // what the blit does, only faster.
    if (!SDL_IntersectRect(&from, &dst->clip_rect, &to)) to = SDL_Rect{0, 0, 0, 0};
    auto* out = static_cast<uint8_t*>(dst->pixels) + size_t(to.y) * size_t(dst->pitch) + size_t(to.x) * 4;
    const auto* in =
        reinterpret_cast<const uint8_t*>(pixels) + size_t(to.y) * size_t(stride_bytes) + size_t(to.x) * 4;
    const size_t row = size_t(to.w) * 4;
    if (row == size_t(stride_bytes) && row == size_t(dst->pitch)) {
      // Whole rows without gaps: one copy, which a large copy does fastest.
      memcpy(out, in, row * size_t(to.h));
    } else {
      for (int y = 0; y < to.h; ++y)
        memcpy(out + size_t(y) * size_t(dst->pitch), in + size_t(y) * size_t(stride_bytes), row);
    }
  } else {
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), width,
                                                          height, 32, stride_bytes,
                                                          SDL_PIXELFORMAT_RGB888);
    if (src == nullptr) return 0;
    SDL_BlitSurface(src, &from, dst, &to);
    SDL_FreeSurface(src);
  }
  window->shown_surface = dst;
  if (to.w > 0 && to.h > 0) win_children_draw_over(window, win_rect{to.x, to.y, to.x + to.w, to.y + to.h});
  // The rectangle as the window surface took it (clipped to its size).
  return to.w > 0 && to.h > 0 ? (SDL_UpdateWindowSurfaceRects(sdl_of(window), &to, 1) == 0 ? 1 : 0) : 1;
}

void win_backend_draw_child(win_window* w, const win_rect& place, const uint32_t* pixels, int width, int height,
                            const win_rect& clip, bool show) {
  SDL_Surface* dst = window_surface(w);
  if (dst == nullptr) return;
  SDL_Rect c{clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top};
  SDL_Rect shown;
  if (!SDL_IntersectRect(&c, &dst->clip_rect, &shown)) return;
  SDL_Rect to{place.left, place.top, place.right - place.left, place.bottom - place.top};
  SDL_Surface* src = pixels ? SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), width, height, 32,
                                                                 width * 4, SDL_PIXELFORMAT_RGB888)
                            : nullptr;
  SDL_SetClipRect(dst, &shown);
  if (src != nullptr) {
    SDL_BlitScaled(src, nullptr, dst, &to);
    SDL_FreeSurface(src);
  } else {
    SDL_FillRect(dst, &to, SDL_MapRGB(dst->format, 255, 255, 255));
  }
  SDL_SetClipRect(dst, nullptr);
  if (show) SDL_UpdateWindowSurfaceRects(sdl_of(w), &shown, 1);
}

int win_window_memory(win_window* window, uint8_t** pixels, int* width, int* height, int* stride_bytes) {
  if (!win_is_window(window) || !pixels || !width || !height || !stride_bytes) return 0;
  SDL_Surface* s = window_surface(window);
  if (s == nullptr || s->format->format != SDL_PIXELFORMAT_RGB888 || SDL_MUSTLOCK(s) || s->pixels == nullptr ||
      s->w <= 0 || s->h <= 0) {
    return 0;
  }
  *pixels = static_cast<uint8_t*>(s->pixels);
  *width = s->w;
  *height = s->h;
  *stride_bytes = s->pitch;
  return 1;
}

int win_read_pixels(win_window* window, uint32_t* pixels, int width, int height) {
  if (!win_is_window(window) || pixels == nullptr) return 0;
  SDL_Surface* s = window_surface(window);
  if (s == nullptr || width <= 0 || height <= 0 || width > s->w || height > s->h) return 0;
  return SDL_ConvertPixels(width, height, s->format->format, s->pixels, s->pitch,
                           SDL_PIXELFORMAT_RGB888, pixels, width * 4) == 0
             ? 1
             : 0;
}

void win_set_text_input_sink(const win_text_input_sink* sink) { text_sink = sink; }

const win_text_input_sink* win_text_input_sink_now() { return text_sink; }

void win_set_text_input_rect(int x, int y, int width, int height) {
  SDL_Rect r{x, y, width, height};
  SDL_SetTextInputRect(&r);
}

int win_utf8_to_utf16(const char* utf8, uint16_t* out, int capacity) {
  if (utf8 == nullptr || out == nullptr) return 0;
  const auto* s = reinterpret_cast<const unsigned char*>(utf8);
  int n = 0;
  while (*s && n < capacity) {
    uint32_t c = *s++;
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    c &= more == 3 ? 0x07 : more == 2 ? 0x0F : more == 1 ? 0x1F : 0x7F;
    while (more-- > 0 && (*s & 0xC0) == 0x80) c = (c << 6) | (*s++ & 0x3F);
    if (c >= 0x110000) continue;
    if (c >= 0x10000) {
      if (n + 2 > capacity) break;
      c -= 0x10000;
      out[n++] = static_cast<uint16_t>(0xD800 + (c >> 10));
      out[n++] = static_cast<uint16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out[n++] = static_cast<uint16_t>(c);
    }
  }
  return n;
}

int win_queue_input_method_text(win_window* window, const char* utf8, int committed) {
  if (!win_is_window(window) || window->native == nullptr || utf8 == nullptr) return 0;
  SDL_Event e{};
  e.type = committed ? SDL_TEXTINPUT : SDL_TEXTEDITING;
  char* text = committed ? e.text.text : e.edit.text;
  const uint32_t id = SDL_GetWindowID(sdl_of(window));
  if (committed) e.text.windowID = id; else e.edit.windowID = id;
  strncpy(text, utf8, SDL_TEXTINPUTEVENT_TEXT_SIZE - 1);
  return SDL_PushEvent(&e) == 1 ? 1 : 0;
}
