// The Unix process calls that sit beside the key, semaphore and segment
// calls: starting and stopping programs, thread message queues, a worker
// thread run by messages, sleeps and the regular-expression pair.
//
// An id here is a Linux thread id: a program this process started is named
// by its process id, which is its main thread's id, and a thread of this
// process by unix_thread_id(). Programs are started from an argument vector,
// never through a shell. Signals reach only the programs this process
// started and has not yet collected (their ids cannot have been reused), and
// threads of this process that have a message queue.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/util/regexp.h"

// The messages of the worker protocol.
constexpr uint32_t UNIX_MSG_SUSPEND = 1025;
constexpr uint32_t UNIX_MSG_RESUME = 1026;
constexpr uint32_t UNIX_MSG_RESTART = 1027;
constexpr uint32_t UNIX_MSG_STOP = 1028;
// Messages a queue holds at most; posting to a full queue fails.
constexpr size_t UNIX_QUEUE_LIMIT = 10000;

int32_t unix_thread_id();

// Starts argv[0] (looked up in PATH when it holds no '/') with the argc
// words of argv; argv[argc] need not be null. The program's id, or 0 with a
// message on the error hook when it cannot be started.
int32_t unix_spawn(int argc, const char *const *argv);
// True when id is a program unix_spawn started and that was not collected.
bool unix_find_spawned(int32_t id);
// Kills a program unix_spawn started and collects it: 1, or 0 when id is
// none of those.
int unix_kill_spawned(int32_t id);
// Waits for a program unix_spawn started to end and collects it: its exit
// code, 128 + the signal that ended it, or -1 when id is none of those.
int unix_wait_spawned(int32_t id);
// Frees the records of the started programs (programs still running run
// on); an exit handler registered by the first start.
void unix_free_spawned();

// Signal 9 or 15: a thread of this process with a message queue gets the
// stop message; a program unix_spawn started gets the signal. Other signals
// and other ids do nothing. 0; an id that is no thread or process at all
// (0 or less) also gives a message.
int unix_kill(int32_t id, int signal);

// Message queues. A thread has one after unix_open_queue until it ends or
// calls unix_close_queue; messages are taken in the order they were posted.
struct unix_message {
  uint32_t message;
  uintptr_t wparam;
  intptr_t lparam;
};
bool unix_open_queue();
void unix_close_queue();
bool unix_has_queue(int32_t thread);
// False when thread has no queue, or its queue is full.
bool unix_post_thread_message(int32_t thread, uint32_t message, uintptr_t wparam, intptr_t lparam);
// The oldest message of the calling thread's queue between first and last
// (both 0: any), waiting for one; false when the thread has no queue.
bool unix_get_message(unix_message *out, uint32_t first, uint32_t last);
// The same without waiting: false when there is no such message.
bool unix_peek_message(unix_message *out, uint32_t first, uint32_t last);

// Post the worker protocol's messages: 1 (true) when posted, -1 (false)
// otherwise.
int unix_suspend_thread(int32_t thread);
int unix_resume_thread(int32_t thread);
bool unix_restart_thread(int32_t thread);
bool unix_stop_thread(int32_t thread);

// Runs routine on a new thread and serves the worker protocol from the
// calling thread's queue (made here): suspend, resume however often it was
// suspended, restart from the start, stop. A thread cannot be suspended or
// ended from outside safely, so the routine calls unix_worker_checkpoint at
// the points where it may pause or end; stop and restart wait for it to get
// there. 1 after a stop; 0 when a thread cannot be made.
using unix_thread_routine = void (*)();
int unix_run_worker(unix_thread_routine routine);
// Inside a worker: waits while the worker is suspended; true when the
// routine must return now (it is being restarted or stopped). False outside
// a worker.
bool unix_worker_checkpoint();

// Sleeps; a signal does not cut them short. Negative values do not sleep.
void unix_sleep(int seconds);
void unix_sleep_ms(int milliseconds);

// regexp_compile of pattern (release with free); null after a message.
regexp *unix_regcmp(const char *pattern);
// When expression matches string: string itself, with '&' and "\1".."\9"
// standing for the match and its groups, into buffer (size bytes, always
// terminated); otherwise, and when the text does not fit, buffer is
// emptied. Always 1.
int unix_regex(regexp *expression, const char *string, char *buffer, size_t size);
