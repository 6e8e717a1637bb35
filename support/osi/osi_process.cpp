// Exit handlers, sleeping and starting programs.
#include <cstdlib>

#include "platform/os/os.h"
#include "platform/os/process.h"
#include "support/osi/osi.h"

namespace {

struct spawn_record {
  os_process process;
  spawn_record* next;
};

spawn_record* spawned = nullptr;

// Collects every started program that has ended, so none stays a zombie
// while the runtime runs on.
void reap_finished() {
  for (spawn_record** link = &spawned; *link != nullptr;) {
    spawn_record* r = *link;
    if (os_process_finished(r->process)) {
      *link = r->next;
      free(r);
    } else {
      link = &r->next;
    }
  }
}

}  // namespace

int osi_atexit(void (*handler)()) { return atexit(handler) == 0 ? 0 : -1; }

void osi_sleep(uint32_t msecs) { os_sleep_ms(msecs); }

void tqx_nap(int32_t msecs) { os_sleep_ms(msecs < 0 ? 0 : static_cast<uint32_t>(msecs)); }

int osi_spawn(int argc, const char* const* argv) {
  if (argc < 1 || argv == nullptr) return -1;
  for (int i = 0; i < argc; ++i) {
    if (argv[i] == nullptr) return -1;
  }
  if (argv[argc] != nullptr) return -1;
  reap_finished();
  os_process p;
  if (!os_process_start(argv, nullptr, &p)) return -1;
  auto* r = static_cast<spawn_record*>(malloc(sizeof(spawn_record)));
  if (r == nullptr) return 0;  // started; only its exit status goes uncollected
  if (spawned == nullptr) osi_atexit(osi_free_spawned);
  r->process = p;
  r->next = spawned;
  spawned = r;
  return 0;
}

void osi_free_spawned() {
  // Programs still running are left to run on, as started programs outlive
  // the runtime; only the records go.
  while (spawned != nullptr) {
    spawn_record* r = spawned;
    spawned = r->next;
    os_process_finished(r->process);
    free(r);
  }
}

int osi_run_and_wait(const char* const* argv, const char* output_file) {
  os_process p;
  if (!os_process_start(argv, output_file, &p)) return -1;
  return os_process_wait(p);
}
