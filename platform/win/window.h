// The window layer: window classes with a window procedure, windows with
// extra words, our own message codes, a message loop with timers run on the
// GUI thread, mouse capture, keyboard focus, accelerators and message boxes.
//
// Everything here runs on the GUI thread, except win_post_message and
// win_post_quit_message, which any thread may call.
#pragma once

#include <cstdint>

struct win_window;  // opaque; a destroyed window's pointer is recognised as dead

using win_wparam = uintptr_t;
using win_lparam = intptr_t;
using win_result = intptr_t;
using win_proc = win_result (*)(win_window* window, uint32_t message, win_wparam wparam,
                                win_lparam lparam);
// (window or null, WIN_TIMER, timer id, tick count in ms)
using win_timer_proc = void (*)(win_window* window, uint32_t message, uintptr_t id,
                                uint32_t time);

// ---- Messages ---------------------------------------------------------------
enum : uint32_t {
  WIN_NULL = 0,
  WIN_CREATE,             // lparam: the creation parameter
  WIN_DESTROY,
  WIN_MOVE,               // lparam: client x, y of the window's position
  WIN_SIZE,               // wparam: WIN_SIZE_*; lparam: client width, height
  WIN_SHOW,               // wparam: 1 shown, 0 hidden
  WIN_PAINT,
  WIN_ERASE_BACKGROUND,   // a non-zero result means the background is done
  WIN_NC_PAINT,           // the frame is about to be painted (first exposure)
  WIN_SET_CURSOR,         // lparam low word: hit test (WIN_HT_*)
  WIN_CLOSE,
  WIN_KEY_DOWN,           // wparam: WIN_VK_* key code; lparam: WIN_KEY_* bits
  WIN_KEY_UP,
  WIN_CHAR,               // wparam: character code (UTF-16 unit)
  WIN_LBUTTON_DOWN,       // mouse messages: wparam WIN_MK_* flags,
  WIN_LBUTTON_UP,         //   lparam signed 16-bit client x, y
  WIN_MBUTTON_DOWN,
  WIN_MBUTTON_UP,
  WIN_RBUTTON_DOWN,
  WIN_RBUTTON_UP,
  WIN_MOUSE_MOVE,
  WIN_COMMAND,            // wparam low word: command id
  WIN_SYS_COMMAND,        // wparam: WIN_SC_*
  WIN_MENU_SELECT,
  WIN_QUERY_NEW_PALETTE,
  WIN_PALETTE_CHANGED,    // wparam: the window that changed the palette
  WIN_TIMER,              // wparam: timer id; lparam: the timer procedure or 0
  WIN_QUIT,               // wparam: exit code
  WIN_USER = 0x400,
};

// Bits of a key message's lparam: the modifiers held when the key went.
enum : uint32_t { WIN_KEY_SHIFT_HELD = 1u << 24, WIN_KEY_CONTROL_HELD = 1u << 25 };
enum : uint32_t { WIN_SIZE_RESTORED = 0, WIN_SIZE_MINIMIZED = 1, WIN_SIZE_MAXIMIZED = 2 };
enum : uint32_t { WIN_SC_CLOSE = 0xF060 };
enum : uint32_t { WIN_HT_NOWHERE = 0, WIN_HT_CLIENT = 1 };

// Mouse key flags of mouse messages.
enum : uint32_t {
  WIN_MK_LBUTTON = 0x01,
  WIN_MK_RBUTTON = 0x02,
  WIN_MK_SHIFT = 0x04,
  WIN_MK_CONTROL = 0x08,
  WIN_MK_MBUTTON = 0x10,
};

// Virtual key codes of key messages. Letters and digits are their upper-case
// ASCII codes.
enum : uint32_t {
  WIN_VK_BACK = 0x08,
  WIN_VK_TAB = 0x09,
  WIN_VK_RETURN = 0x0D,
  WIN_VK_SHIFT = 0x10,
  WIN_VK_CONTROL = 0x11,
  WIN_VK_ALT = 0x12,
  WIN_VK_PAUSE = 0x13,
  WIN_VK_CAPITAL = 0x14,
  WIN_VK_ESCAPE = 0x1B,
  WIN_VK_SPACE = 0x20,
  WIN_VK_PRIOR = 0x21,  // Page Up
  WIN_VK_NEXT = 0x22,   // Page Down
  WIN_VK_END = 0x23,
  WIN_VK_HOME = 0x24,
  WIN_VK_LEFT = 0x25,
  WIN_VK_UP = 0x26,
  WIN_VK_RIGHT = 0x27,
  WIN_VK_DOWN = 0x28,
  WIN_VK_INSERT = 0x2D,
  WIN_VK_DELETE = 0x2E,
  WIN_VK_F1 = 0x70,  // F1 .. F12 follow in order
  WIN_VK_F2 = 0x71,
  WIN_VK_F12 = 0x7B,
  WIN_VK_OTHER = 0xFF,  // a key with no code of its own
};

inline win_lparam win_make_lparam(int low, int high) {
  return static_cast<win_lparam>((static_cast<uint32_t>(low) & 0xFFFFu) |
                                 ((static_cast<uint32_t>(high) & 0xFFFFu) << 16));
}
// Signed 16-bit halves, as mouse coordinates may lie left of or above the
// client area while the mouse is captured.
inline int win_lparam_x(win_lparam l) { return static_cast<int16_t>(l & 0xFFFF); }
inline int win_lparam_y(win_lparam l) { return static_cast<int16_t>((l >> 16) & 0xFFFF); }

struct win_msg {
  win_window* window;  // null for thread messages and timers without a window
  uint32_t message;
  win_wparam wparam;
  win_lparam lparam;
  uint32_t time;  // tick count when the message was taken
};

struct win_point {
  int x, y;
};
// Right and bottom are outside the rectangle.
struct win_rect {
  int left, top, right, bottom;
};

// ---- Start-up ---------------------------------------------------------------
// Opens the window system: SDL's X11 driver when a display is there (also
// Xvfb), else its offscreen driver. A driver named in SDL_VIDEODRIVER is tried
// first. Returns 1, or 0 when no driver opens. Called on first use.
int win_init();
// Destroys every window and closes the window system.
void win_shutdown();
// "x11", "offscreen", ...; null before win_init.
const char* win_driver_name();
// What the window system answered when the last win_init or
// win_create_window failed a step, one text per failure, oldest first
// ("cannot open the x11 driver (reason)"); none after a call that met none.
// The window layer prints nothing itself, as a system call would not: its
// callers report these.
int win_error_count();
// Null outside 0 .. win_error_count() - 1.
const char* win_error_text(int index);

// ---- Classes and windows ----------------------------------------------------
enum : uint32_t { WIN_CURSOR_ARROW = 0 };
enum : uint32_t { WIN_BRUSH_BLACK = 0, WIN_BRUSH_WHITE = 1 };

struct win_class {
  const char* name;
  uint32_t style;
  win_proc proc;
  int extra_bytes;  // window longs, in 4-byte offsets; each long holds a pointer
  uint32_t cursor;
  uint32_t background;
  const char* menu_name;  // no menu bar is drawn; kept for the record
};
// Returns the class atom, 0 when the class exists already or is invalid.
uint16_t win_register_class(const win_class* cls);
int win_unregister_class(const char* name);
// The atom of a registered class, 0 when there is none of that name.
uint16_t win_class_atom(const char* name);

enum : uint32_t {
  WIN_STYLE_OVERLAPPED = 0x1,     // caption, border, close button, resizable
  WIN_STYLE_POPUP = 0x2,          // no border, no caption
  WIN_STYLE_CLIP_CHILDREN = 0x4,
  WIN_STYLE_VISIBLE = 0x8,        // shown at once
  WIN_STYLE_OPENGL = 0x10,        // the window will get an OpenGL context
};

// Sends WIN_CREATE, then WIN_SIZE with the client size, before it returns.
// Null when the class is unknown, the window system cannot start, or the
// window procedure answers WIN_CREATE with -1.
win_window* win_create_window(const char* class_name, const char* title, uint32_t style, int x,
                              int y, int width, int height, void* create_param);
// Sends WIN_DESTROY, kills the window's timers and releases the capture it
// holds. Returns 0 for a window that is not alive.
int win_destroy_window(win_window* window);
int win_is_window(win_window* window);
int win_window_count();

enum : int { WIN_SW_HIDE = 0, WIN_SW_SHOW = 5, WIN_SW_SHOWNA = 8 };
// A window that goes from hidden to shown receives WIN_SHOW (1) and WIN_SIZE
// at once. Returns whether it was visible before.
int win_show_window(win_window* window, int command);
int win_is_visible(win_window* window);

int win_set_window_text(win_window* window, const char* text);
// Copies at most size - 1 characters; returns the length copied.
int win_get_window_text(win_window* window, char* buffer, int size);

int win_get_client_rect(win_window* window, win_rect* rect);
int win_client_to_screen(win_window* window, win_point* point);
int win_get_cursor_pos(win_point* point);
int win_screen_width();
int win_screen_height();
// The size and colour depth of the screen windows open on; asked before
// win_init, it opens the window system as win_init would, and the next
// win_init reports what failed on the way. 0 when no display answers;
// nothing is written then.
int win_query_screen(int* width, int* height, int* bits_per_pixel);

// Window longs by byte offset (a multiple of 4 below the class's extra bytes).
intptr_t win_get_window_long(win_window* window, int offset);
// Returns the previous value; 0 for a bad window or offset.
intptr_t win_set_window_long(win_window* window, int offset, intptr_t value);

// ---- Input state ------------------------------------------------------------
// Returns the previous capture window.
win_window* win_set_capture(win_window* window);
int win_release_capture();
win_window* win_get_capture();
win_window* win_set_focus(win_window* window);
win_window* win_get_focus();

// ---- Messages and the loop --------------------------------------------------
win_result win_send_message(win_window* window, uint32_t message, win_wparam wparam,
                            win_lparam lparam);
// Queues the message; a null window makes it a thread message. Thread-safe.
int win_post_message(win_window* window, uint32_t message, win_wparam wparam,
                     win_lparam lparam);
void win_post_quit_message(int exit_code);
// Waits for the next message: posted messages first, then window-system
// events, then due timers. Returns 0 when the message is WIN_QUIT, else 1.
int win_get_message(win_msg* msg);
// Like win_get_message without waiting; returns 0 when nothing is there
// (a WIN_QUIT is returned and counts as a message).
int win_peek_message(win_msg* msg);
// Turns key downs into WIN_CHAR messages (Backspace, Tab, Return, Escape,
// Ctrl+letter); printable characters arrive as WIN_CHAR from the text input.
int win_translate_message(const win_msg* msg);
win_result win_dispatch_message(const win_msg* msg);

// ---- Text from the system's input method --------------------------------------
// While a sink is set, the input method's composition and committed text go to
// it instead of arriving at the keyboard's window as WIN_CHAR messages.
struct win_text_input_sink {
  // The uncommitted composition, UTF-8, with the cursor at `start`.
  void (*editing)(void* context, const char* utf8, int start, int length);
  // Text the user committed, UTF-8.
  void (*commit)(void* context, const char* utf8);
  void* context;
};
// Null hands the text back to the windows.
void win_set_text_input_sink(const win_text_input_sink* sink);
const win_text_input_sink* win_text_input_sink_now();
// Where the input method shows its candidates, in screen pixels.
void win_set_text_input_rect(int x, int y, int width, int height);
// UTF-8 to UTF-16 units (a character past U+FFFF as a surrogate pair), at
// most `capacity` units; a pair that would not fit whole is left out.
// Returns the number of units written.
int win_utf8_to_utf16(const char* utf8, uint16_t* out, int capacity);
// Queues the events an input method sends for the window: a composition
// (`committed` 0) or committed text. For tests; 0 when nothing was queued.
int win_queue_input_method_text(win_window* window, const char* utf8, int committed);
// Default handling: WIN_SYS_COMMAND close sends WIN_CLOSE, WIN_CLOSE destroys
// the window, WIN_ERASE_BACKGROUND fills with the class background.
win_result win_def_window_proc(win_window* window, uint32_t message, win_wparam wparam,
                               win_lparam lparam);
// Marks the window for a WIN_PAINT (and a background erase when asked).
int win_invalidate(win_window* window, int erase);

// ---- Timers -----------------------------------------------------------------
// With a window, the id names the timer of that window (0 is a valid id);
// without one, a new id is made and returned. A due timer becomes a WIN_TIMER
// message when no other message waits; missed periods give one message.
uintptr_t win_set_timer(win_window* window, uintptr_t id, uint32_t period_ms,
                        win_timer_proc proc);
int win_kill_timer(win_window* window, uintptr_t id);
// Milliseconds of the monotonic clock (wraps at 2^32).
uint32_t win_tick_count();
// Tests install a clock of their own; null restores the system clock.
using win_tick_source = uint32_t (*)();
void win_set_tick_source(win_tick_source source);

// ---- Accelerators -----------------------------------------------------------
struct win_accel {
  uint32_t character;  // character code of the WIN_CHAR that triggers it (Ctrl+R is 18)
  uint16_t command;
};
// When msg is a WIN_CHAR that a row names, sends WIN_COMMAND with the row's
// command to the window and returns 1; else 0.
int win_translate_accelerator(win_window* window, const win_accel* table, int count,
                              const win_msg* msg);

// ---- Message boxes ----------------------------------------------------------
enum : uint32_t { WIN_MB_OK = 0, WIN_MB_ICON_ERROR = 0x10, WIN_MB_ICON_WARNING = 0x30 };
// A dialog through SDL when a real display is open; otherwise (no display,
// offscreen driver) the text goes to standard error. Returns 1 (OK).
int win_message_box(win_window* owner, const char* text, const char* caption, uint32_t style);

// ---- Pixels -----------------------------------------------------------------
// Copies 32-bit pixels (0x00RRGGBB in native order) to the window's client
// area at (0, 0), clipped to it, and shows them.
int win_present_pixels(win_window* window, const uint32_t* pixels, int width, int height,
                       int stride_bytes);
// The same for the part of them inside `area` (right and bottom exclusive);
// the rest of the client area stays as last shown.
int win_present_pixels_area(win_window* window, const uint32_t* pixels, int width, int height,
                            int stride_bytes, const win_rect* area);
// Reads the client area as last presented (or erased); for tests.
int win_read_pixels(win_window* window, uint32_t* pixels, int width, int height);
// The memory the window shows from, when it holds 32-bit 0x00RRGGBB rows a
// caller may draw into and then show with win_present_pixels_area; 0 when
// the window has none of that kind. The memory is the window's: a resize
// replaces it, and it is found again by calling this before each use.
int win_window_memory(win_window* window, uint8_t** pixels, int* width, int* height, int* stride_bytes);
// A count that changes whenever the memory of any window may have moved or
// gone (events taken in, a window made, shown, hidden or destroyed, its memory
// found replaced): memory found again since it last changed is still good.
uint32_t win_window_memory_epoch();

// ---- Child rectangles -----------------------------------------------------------
// A rectangle of a window's client area that shows pictures another thread
// makes (a video player's). Any thread may call these: each call leaves a
// request that the GUI thread carries out the next time its loop looks for
// messages, and a picture is copied on the way, so the caller's memory is
// free at once. Shown, the rectangle lies over the window's own pictures;
// moved or hidden, the window is asked to paint again what it uncovers.
struct win_child;
// A hidden rectangle of the window, at (x, y) of its client area. Null for a
// null window, a negative size or edges past the int range.
win_child* win_child_create(win_window* parent, int x, int y, int width, int height);
// 0 for a null child, a negative size or edges past the int range.
int win_child_move(win_child* child, int x, int y, int width, int height);
int win_child_show(win_child* child, int show);
// A picture of 24-bit blue-green-red rows, bottom row first, each padded to
// a multiple of 4 bytes (a device-independent bitmap's pixels), scaled to the
// rectangle. 0 for a bad size.
int win_child_paint(win_child* child, const uint8_t* bits, int width, int height);
// The rectangle goes; the handle must not be used again.
void win_child_destroy(win_child* child);
// Carries out the waiting requests now (GUI thread; the loop does it itself).
void win_child_apply();

// A window whose pictures another layer shows (an OpenGL drawable's) gets
// its rectangles drawn by that layer, over each picture it shows. When a
// rectangle of the window changes, the GUI thread asks the presenter to show
// it at once: it answers false for a window it does not show, which this
// layer then draws on itself. One presenter at a time; null for none.
using win_children_presenter = bool (*)(win_window* window);
void win_set_children_presenter(win_children_presenter presenter);
// One shown rectangle as its window's presenter draws it: its place in the
// client area (right and bottom exclusive, possibly past the edges) and its
// picture, 0x00RRGGBB rows, top row first (null before the first picture:
// the rectangle is white).
struct win_child_view {
  win_rect place;
  const uint32_t* pixels;
  int width, height;
};
// Calls `each` for every shown rectangle of the window, oldest first, under
// the rectangles' lock: `each` must not call the functions above.
void win_children_each(win_window* window, void (*each)(const win_child_view& child, void* context),
                       void* context);
// Whether the window has a shown rectangle.
bool win_children_shown(win_window* window);
