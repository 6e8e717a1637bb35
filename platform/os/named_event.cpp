/*
 * Keeps the events of the process in one name table guarded by a single mutex. Create looks the
 * name up and counts one more handle, or allocates a new event and files it under its name. Set
 * and reset change the flag under the lock and wake waiters. Wait sleeps on the event's condition
 * variable until the flag is set or the time runs out. Close drops a handle and, on the last one,
 * removes the name and deletes the event.
 */
#include "platform/os/named_event.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

struct os_event {
  std::string name;
  bool manual_reset = false;
  bool signalled = false;
  // Open handles; the event is freed when this reaches zero.
  int handles = 0;
  std::condition_variable changed;
};

namespace {

// One lock for the name table and every event's state.
std::mutex& lock() {
  static std::mutex m;
  return m;
}
std::map<std::string, os_event*>& named() {
  static std::map<std::string, os_event*> table;
  return table;
}

}  // namespace

os_event* os_event_create(const char* name, bool manual_reset, bool initially_signalled) {
  std::lock_guard<std::mutex> hold(lock());
  const bool has_name = name && name[0];
  if (has_name) {
    auto found = named().find(name);
    if (found != named().end()) {
      ++found->second->handles;
      return found->second;
    }
  }
  auto* event = new os_event;
  event->manual_reset = manual_reset;
  event->signalled = initially_signalled;
  event->handles = 1;
  if (has_name) {
    event->name = name;
    named()[event->name] = event;
  }
  return event;
}

void os_event_set(os_event* event) {
  if (!event) return;
  std::lock_guard<std::mutex> hold(lock());
  event->signalled = true;
  if (event->manual_reset) {
    event->changed.notify_all();
  } else {
    // An automatic-reset event lets only one waiter through per signal, so waking one suffices.
    event->changed.notify_one();
  }
}

void os_event_reset(os_event* event) {
  if (!event) return;
  std::lock_guard<std::mutex> hold(lock());
  event->signalled = false;
}

bool os_event_wait(os_event* event, uint32_t timeout_ms) {
  if (!event) return false;
  std::unique_lock<std::mutex> hold(lock());
  const bool got = event->changed.wait_for(hold, std::chrono::milliseconds(timeout_ms),
                                           [event] { return event->signalled; });
  // Cleared while the lock is still held, so one signal admits only one waiter.
  if (got && !event->manual_reset) event->signalled = false;
  return got;
}

void os_event_close(os_event* event) {
  if (!event) return;
  std::lock_guard<std::mutex> hold(lock());
  if (--event->handles > 0) return;
  if (!event->name.empty()) named().erase(event->name);
  delete event;
}
