// Thread message queues and the worker runner.
#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <new>

#include "support/sim_util/unix_process.h"
#include "support/util/msg.h"

namespace {

// One thread's queue; ready is waited on under queues_lock, which also guards messages.
struct message_queue {
  std::deque<unix_message> messages;
  std::condition_variable ready;
};

std::mutex queues_lock;

// Never destroyed: threads may still post while the process exits.
std::map<int32_t, message_queue *> &queues() {
  static auto *table = new std::map<int32_t, message_queue *>;
  return *table;
}

// Closes the thread's queue when the thread ends.
struct queue_owner {
  // 0 while this thread has no queue open; otherwise its thread id, the key in queues().
  int32_t id = 0;
  ~queue_owner() { unix_close_queue(); }
};
thread_local queue_owner own_queue;

bool in_range(uint32_t message, uint32_t first, uint32_t last) {
  // Both 0 means any message; otherwise the range is inclusive: first 100, last 400 takes 100 and
  // 400 but not 401.
  return (first == 0 && last == 0) || (message >= first && message <= last);
}

// Takes the oldest message in range from q; called with queues_lock held.
bool take(message_queue *q, unix_message *out, uint32_t first, uint32_t last) {
  // Scans oldest first and removes only the match, so the messages it skips keep their order.
  for (auto it = q->messages.begin(); it != q->messages.end(); ++it) {
    if (in_range(it->message, first, last)) {
      if (out) *out = *it;
      q->messages.erase(it);
      return true;
    }
  }
  return false;
}

message_queue *queue_of(int32_t thread) {
  auto found = queues().find(thread);
  return found == queues().end() ? nullptr : found->second;
}

struct worker {
  std::mutex lock;
  std::condition_variable changed;
  // Each suspend adds 1 and a resume sets it to 0, so any number of suspends is undone by one
  // resume.
  int suspend_count = 0;
  // Makes the routine return at its next checkpoint; cleared again by start_worker.
  bool end = false;
  unix_thread_routine routine = nullptr;
  pthread_t thread{};
};

thread_local worker *current_worker = nullptr;

void *worker_main(void *argument) {
  auto *w = static_cast<worker *>(argument);
  // The thread-local pointer is how unix_worker_checkpoint finds its worker; it is null outside
  // the routine.
  current_worker = w;
  w->routine();
  current_worker = nullptr;
  return nullptr;
}

bool start_worker(worker *w) {
  {
    // Reset before the thread exists, so a restarted routine starts unsuspended.
    std::lock_guard<std::mutex> hold(w->lock);
    w->end = false;
    w->suspend_count = 0;
  }
  return pthread_create(&w->thread, nullptr, worker_main, w) == 0;
}

// Asks the routine to return at its next checkpoint and waits until it has.
void end_worker(worker *w) {
  {
    std::lock_guard<std::mutex> hold(w->lock);
    w->end = true;
  }
  // Wakes a checkpoint that waits while suspended; end lets it through.
  w->changed.notify_all();
  pthread_join(w->thread, nullptr);
}

}  // namespace

bool unix_open_queue() {
  std::lock_guard<std::mutex> hold(queues_lock);
  if (own_queue.id != 0) return true;
  const int32_t id = unix_thread_id();
  // nothrow, so a failed allocation comes back as false rather than as an exception.
  auto *q = new (std::nothrow) message_queue;
  if (q == nullptr) return false;
  queues()[id] = q;
  own_queue.id = id;
  return true;
}

void unix_close_queue() {
  std::lock_guard<std::mutex> hold(queues_lock);
  if (own_queue.id == 0) return;
  auto found = queues().find(own_queue.id);
  if (found != queues().end()) {
    delete found->second;
    queues().erase(found);
  }
  own_queue.id = 0;
}

bool unix_has_queue(int32_t thread) {
  std::lock_guard<std::mutex> hold(queues_lock);
  return thread > 0 && queue_of(thread) != nullptr;
}

bool unix_post_thread_message(int32_t thread, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  std::lock_guard<std::mutex> hold(queues_lock);
  message_queue *q = thread > 0 ? queue_of(thread) : nullptr;
  if (q == nullptr || q->messages.size() >= UNIX_QUEUE_LIMIT) return false;
  q->messages.push_back(unix_message{message, wparam, lparam});
  q->ready.notify_all();
  return true;
}

bool unix_get_message(unix_message *out, uint32_t first, uint32_t last) {
  std::unique_lock<std::mutex> hold(queues_lock);
  if (own_queue.id == 0) return false;
  // q is the calling thread's own queue, which only this thread can close, so it outlives the
  // wait; waiting releases queues_lock so posters can add.
  message_queue *q = queue_of(own_queue.id);
  while (!take(q, out, first, last)) q->ready.wait(hold);
  return true;
}

bool unix_peek_message(unix_message *out, uint32_t first, uint32_t last) {
  std::lock_guard<std::mutex> hold(queues_lock);
  if (own_queue.id == 0) return false;
  return take(queue_of(own_queue.id), out, first, last);
}

int unix_suspend_thread(int32_t thread) { return unix_post_thread_message(thread, UNIX_MSG_SUSPEND, 0, 0) ? 1 : -1; }
int unix_resume_thread(int32_t thread) { return unix_post_thread_message(thread, UNIX_MSG_RESUME, 0, 0) ? 1 : -1; }
bool unix_restart_thread(int32_t thread) { return unix_post_thread_message(thread, UNIX_MSG_RESTART, 0, 0); }
bool unix_stop_thread(int32_t thread) { return unix_post_thread_message(thread, UNIX_MSG_STOP, 0, 0); }

int unix_run_worker(unix_thread_routine routine) {
  if (routine == nullptr) {
    KX_PRINT_ERROR("unix_run_worker: no routine to run\n");
    return 0;
  }
  // A queue the caller already had stays open on return; one made here is closed again.
  const bool had_queue = unix_has_queue(unix_thread_id());
  if (!unix_open_queue()) return 0;
  worker w;
  w.routine = routine;
  int result = 0;
  if (start_worker(&w)) {
    for (;;) {
      unix_message m{};
      // Only the four protocol messages are taken; any others stay queued for the caller.
      unix_get_message(&m, UNIX_MSG_SUSPEND, UNIX_MSG_STOP);
      if (m.message == UNIX_MSG_SUSPEND || m.message == UNIX_MSG_RESUME) {
        {
          std::lock_guard<std::mutex> hold(w.lock);
          w.suspend_count = m.message == UNIX_MSG_SUSPEND ? w.suspend_count + 1 : 0;
        }
        w.changed.notify_all();
        continue;
      }
      // Restart and stop both end the running routine first and wait for it, because a thread is
      // only ended at its checkpoints.
      end_worker(&w);
      if (m.message == UNIX_MSG_STOP) {
        result = 1;
        break;
      }
      // A failed restart ends the runner with 0.
      if (!start_worker(&w)) break;
    }
  }
  if (!had_queue) unix_close_queue();
  return result;
}

bool unix_worker_checkpoint() {
  worker *w = current_worker;
  if (w == nullptr) return false;
  std::unique_lock<std::mutex> hold(w->lock);
  // Passes at once unless suspended; end also releases a suspended wait.
  w->changed.wait(hold, [w] { return w->end || w->suspend_count == 0; });
  return w->end;
}
