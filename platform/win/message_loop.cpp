// The message loop of the window layer: the posted queue, paint and timer
// messages, sending and dispatching, default handling and accelerators.
//
// Timers run here on the GUI thread: a due timer becomes a WIN_TIMER message
// of win_get_message, never a callback on a thread of the window system.
#include <atomic>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/win/window_internal.h"

namespace {

// One timer: a null window makes it a thread timer. Due is the tick count at which it next fires.
// A non-null proc travels in the lparam of its WIN_TIMER message.
struct timer_entry {
  win_window* window;
  uintptr_t id;
  uint32_t period;
  uint32_t due;
  win_timer_proc proc;
};

// Timers are read and written without a lock, so only the GUI thread may use them.
std::vector<timer_entry> timers;
// Ids for thread timers start at 1 and skip 0 when the counter wraps.
uintptr_t next_thread_timer_id = 1;
win_tick_source tick_source = nullptr;

// The mutex guards the queue, quit_pending and quit_code. The condition variable wakes
// wait_without_backend when any of them changes.
std::mutex queue_mutex;
std::condition_variable queue_changed;
std::deque<win_msg> queue;
bool quit_pending = false;
int quit_code = 0;
// Set by the first take_message; posts from any other thread must also wake the backend's wait.
std::atomic<std::thread::id> gui_thread;

// Milliseconds truncated to 32 bits, so the count wraps after about 49.7 days; not_before and
// wait_for_timers compare across the wrap.
uint32_t system_ticks() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                               static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

// Wrap-safe "a is not before b".
bool not_before(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) >= 0; }

// The quit comes only once the queue is empty, so messages already queued are delivered before it.
bool take_posted(win_msg* msg) {
  std::lock_guard<std::mutex> lock(queue_mutex);
  while (!queue.empty()) {
    win_msg m = queue.front();
    queue.pop_front();
    // Messages left for a window destroyed since are dropped.
    if (m.window != nullptr && !win_is_window(m.window)) continue;
    *msg = m;
    return true;
  }
  if (quit_pending) {
    quit_pending = false;
    *msg = {nullptr, WIN_QUIT, static_cast<win_wparam>(quit_code), 0, 0};
    return true;
  }
  return false;
}

// At most one WIN_PAINT per call. A hidden window keeps its flag until it is shown.
bool take_paint(win_msg* msg) {
  for (win_window* w : win_live_windows()) {
    if (w->needs_paint && w->visible) {
      w->needs_paint = false;
      *msg = {w, WIN_PAINT, 0, 0, 0};
      return true;
    }
  }
  return false;
}

// Picks the earliest due timer among those due; on equal due times the later entry wins. With due
// 100, period 10 and now 135, due becomes 145 and one message stands for the three missed periods.
bool take_timer(win_msg* msg, uint32_t now) {
  timer_entry* best = nullptr;
  for (timer_entry& t : timers) {
    if (not_before(now, t.due) && (best == nullptr || not_before(best->due, t.due))) best = &t;
  }
  if (best == nullptr) return false;
  // Periods missed while the loop was busy give one message, not a burst.
  best->due = now + best->period;
  *msg = {best->window, WIN_TIMER, best->id, reinterpret_cast<win_lparam>(best->proc), 0};
  return true;
}

// Milliseconds until the next timer is due; -1 without timers.
int wait_for_timers(uint32_t now) {
  // An overdue timer gives 0. The signed difference keeps the wait right across the tick wrap, for
  // example due 5 and now 0xFFFFFFFE give 7.
  int wait = -1;
  for (const timer_entry& t : timers) {
    int32_t left = static_cast<int32_t>(t.due - now);
    if (left < 0) left = 0;
    if (wait < 0 || left < wait) wait = left;
  }
  return wait;
}

// A negative timeout waits until a post or quit; otherwise the wait ends early when one arrives.
void wait_without_backend(int timeout_ms) {
  std::unique_lock<std::mutex> lock(queue_mutex);
  auto ready = [] { return !queue.empty() || quit_pending; };
  if (timeout_ms < 0) {
    queue_changed.wait(lock, ready);
  } else {
    queue_changed.wait_for(lock, std::chrono::milliseconds(timeout_ms), ready);
  }
}

// Order of sources: child-rectangle requests, posted messages, window-system events and the posts
// they make, then paints, then timers. Pumping with 0 never blocks. The blocking pump is bounded
// by the next timer.
int take_message(win_msg* msg, bool wait) {
  if (gui_thread.load() == std::thread::id()) gui_thread = std::this_thread::get_id();
  for (;;) {
    win_child_apply();
    if (take_posted(msg)) break;
    if (win_backend_ready()) {
      win_backend_pump(0);
      if (take_posted(msg)) break;
    }
    if (take_paint(msg)) break;
    uint32_t now = win_tick_count();
    if (take_timer(msg, now)) break;
    if (!wait) return 0;
    int timeout = wait_for_timers(now);
    if (win_backend_ready()) {
      win_backend_pump(timeout);
    } else {
      wait_without_backend(timeout);
    }
  }
  // The time is when the message was taken, not when it was posted.
  msg->time = win_tick_count();
  return 1;
}

}  // namespace

void win_queue_append(const win_msg& msg) {
  {
    std::lock_guard<std::mutex> lock(queue_mutex);
    queue.push_back(msg);
  }
  // Notifying after the lock is released lets a woken waiter take the mutex at once.
  queue_changed.notify_all();
}

win_result win_send_message(win_window* window, uint32_t message, win_wparam wparam,
                            win_lparam lparam) {
  // Calls the procedure synchronously and returns its result; a dead window gives 0.
  if (!win_is_window(window)) return 0;
  return window->proc(window, message, wparam, lparam);
}

int win_post_message(win_window* window, uint32_t message, win_wparam wparam,
                     win_lparam lparam) {
  if (window != nullptr && !win_is_window(window)) return 0;
  win_queue_append({window, message, wparam, lparam, 0});
  // The GUI thread looks at the queue before it waits, so only posts from other threads need to
  // wake a blocked pump.
  if (std::this_thread::get_id() != gui_thread) win_backend_wake();
  return 1;
}

void win_wake_loop() {
  // Taking the lock orders the wake after a wait that has just checked
  // the queue, so the wake is not lost.
  { std::lock_guard<std::mutex> lock(queue_mutex); }
  queue_changed.notify_all();
  if (std::this_thread::get_id() != gui_thread) win_backend_wake();
}

// The quit is a flag, not a queue entry: repeated calls leave one quit carrying the last code.
void win_post_quit_message(int exit_code) {
  {
    std::lock_guard<std::mutex> lock(queue_mutex);
    quit_pending = true;
    quit_code = exit_code;
  }
  queue_changed.notify_all();
  if (std::this_thread::get_id() != gui_thread) win_backend_wake();
}

int win_get_message(win_msg* msg) {
  // With wait set, take_message only returns once it holds a message, so its result is not needed.
  take_message(msg, true);
  return msg->message == WIN_QUIT ? 0 : 1;
}

int win_peek_message(win_msg* msg) { return take_message(msg, false); }

// The WIN_CHAR is posted, not sent, so it arrives after the key down has been dispatched, carrying
// the same modifier bits.
int win_translate_message(const win_msg* msg) {
  if (msg == nullptr || msg->message != WIN_KEY_DOWN) return 0;
  uint32_t ch = 0;
  switch (msg->wparam) {
    case WIN_VK_BACK: ch = 8; break;
    case WIN_VK_TAB: ch = 9; break;
    case WIN_VK_RETURN: ch = 13; break;
    case WIN_VK_ESCAPE: ch = 27; break;
    default:
      // Printable characters come from the window system's text input; a
      // control letter has none, so it is made here (Ctrl+R gives 18).
      if ((static_cast<uint32_t>(msg->lparam) & WIN_KEY_CONTROL_HELD) && msg->wparam >= 'A' &&
          msg->wparam <= 'Z') {
        ch = static_cast<uint32_t>(msg->wparam - 'A' + 1);
      }
  }
  if (ch == 0) return 0;
  return win_post_message(msg->window, WIN_CHAR, ch, msg->lparam);
}

win_result win_dispatch_message(const win_msg* msg) {
  if (msg == nullptr) return 0;
  // A timer with a procedure calls it instead of the window's procedure, passing the tick count at
  // dispatch.
  if (msg->message == WIN_TIMER && msg->lparam != 0) {
    auto proc = reinterpret_cast<win_timer_proc>(msg->lparam);
    proc(msg->window, WIN_TIMER, msg->wparam, win_tick_count());
    return 0;
  }
  if (msg->window == nullptr) return 0;
  return win_send_message(msg->window, msg->message, msg->wparam, msg->lparam);
}

win_result win_def_window_proc(win_window* window, uint32_t message, win_wparam wparam,
                               win_lparam lparam) {
  if (!win_is_window(window)) return 0;
  switch (message) {
    case WIN_SYS_COMMAND:
      // The low four bits are masked off, so 0xF061 also counts as close.
      if ((wparam & 0xFFF0) == WIN_SC_CLOSE) win_send_message(window, WIN_CLOSE, 0, 0);
      return 0;
    case WIN_CLOSE:
      win_destroy_window(window);
      return 0;
    case WIN_ERASE_BACKGROUND:
      win_backend_erase(window);
      return 1;
    // WIN_PAINT only erases here; take_paint has already cleared needs_paint.
    case WIN_PAINT:
      if (window->needs_erase) {
        window->needs_erase = false;
        win_send_message(window, WIN_ERASE_BACKGROUND, 0, 0);
      }
      return 0;
    default:
      return 0;
  }
}

int win_invalidate(win_window* window, int erase) {
  if (!win_is_window(window)) return 0;
  window->needs_paint = true;
  if (erase) window->needs_erase = true;
  return 1;
}

// A period of 0 becomes 1. A thread timer always gets a fresh id not used by another thread timer.
// A window timer with an existing id is restarted with the new period and procedure. A window
// timer with id 0 reports 1 so that success is non-zero.
uintptr_t win_set_timer(win_window* window, uintptr_t id, uint32_t period_ms,
                        win_timer_proc proc) {
  if (window != nullptr && !win_is_window(window)) return 0;
  if (period_ms == 0) period_ms = 1;
  uint32_t now = win_tick_count();
  if (window == nullptr) {
    bool used;
    do {
      id = next_thread_timer_id++;
      if (next_thread_timer_id == 0) next_thread_timer_id = 1;
      used = false;
      for (const timer_entry& t : timers) used = used || (t.window == nullptr && t.id == id);
    } while (used);
  } else {
    for (timer_entry& t : timers) {
      if (t.window == window && t.id == id) {
        t.period = period_ms;
        t.due = now + period_ms;
        t.proc = proc;
        return id == 0 ? 1 : id;
      }
    }
  }
  timers.push_back({window, id, period_ms, now + period_ms, proc});
  return window == nullptr ? id : (id == 0 ? 1 : id);
}

// For a thread timer, pass a null window with the id that win_set_timer returned; only the first
// match is removed.
int win_kill_timer(win_window* window, uintptr_t id) {
  for (auto it = timers.begin(); it != timers.end(); ++it) {
    if (it->window == window && it->id == id) {
      timers.erase(it);
      return 1;
    }
  }
  return 0;
}

void win_kill_window_timers(win_window* window) {
  std::erase_if(timers, [window](const timer_entry& t) { return t.window == window; });
}

uint32_t win_tick_count() { return tick_source ? tick_source() : system_ticks(); }

void win_set_tick_source(win_tick_source source) { tick_source = source; }

// The first row whose character matches wins; the command goes to the given window, else to the
// message's window. A count of 0 or less matches nothing.
int win_translate_accelerator(win_window* window, const win_accel* table, int count,
                              const win_msg* msg) {
  if (msg == nullptr || table == nullptr || msg->message != WIN_CHAR) return 0;
  win_window* target = window ? window : msg->window;
  for (int i = 0; i < count; ++i) {
    if (table[i].character == msg->wparam) {
      win_send_message(target, WIN_COMMAND, table[i].command, 0);
      return 1;
    }
  }
  return 0;
}
