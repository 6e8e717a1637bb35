// Segments that carry their own lock semaphore (id + 1 of the same key file)
// and a header with their sizes. A segment outlives its processes; one that
// nobody else has attached when a process arrives was left by a crash (every
// orderly last user removes it) and is started afresh. That judgement holds
// only while nobody else can come or go: arrivals and last users leaving
// take the key file's lock, one process at a time, so two processes arriving
// together on a crashed segment cannot each count the other as its user.
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "support/sim_util/shmem.h"
#include "support/sim_util/shmem_internal.h"
#include "support/sim_util/unix_ipc.h"
#include "support/util/mem.h"
#include "support/util/msg.h"

namespace {

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void (*arrival_hook)() = nullptr;

class key_file_lock {
 public:
  explicit key_file_lock(const char* path) : fd_(unix_lock_file(path)) {}
  ~key_file_lock() { unix_unlock_file(fd_); }
  key_file_lock(const key_file_lock&) = delete;
  key_file_lock& operator=(const key_file_lock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_;
};

void free_object(shmem_obj* object) {
  if (object->key_file) mem_free(object->key_file, strlen(object->key_file) + 1);
  mem_free(object, sizeof *object);
}

shmem_obj* new_object() {
  auto* object = static_cast<shmem_obj*>(mem_alloc(sizeof(shmem_obj)));
  if (object) *object = shmem_obj{};
  return object;
}

// Forgets the object without touching the segment, and without touching
// the semaphore unless this start made it (remove_lock): a start that fails
// leaves no lock behind that nothing uses.
void discard(shmem_obj* object, bool remove_lock) {
  if (object->base && object->id >= 0) unix_shmdt(object->base);
  if (object->lock && !(remove_lock && sem_rmv(object->lock, 1))) sem_rmv(object->lock, 0);
  shm_forget_current(object);
  free_object(object);
}

bool release(shmem_obj* object, int mode);

// Whether the segment records another key file than ours; one not yet
// formatted records none and counts as ours.
bool belongs_elsewhere(int shmid, uint32_t identity) {
  void* base = unix_shmat(shmid);
  if (!base) return false;
  shmid_ds status{};
  bool elsewhere = false;
  if (unix_shmctl(shmid, UNIX_IPC_STAT, &status) == 0 && status.shm_segsz >= 16) {
    uint32_t data = 0, recorded = 0;
    memcpy(&data, base, 4);
    memcpy(&recorded, static_cast<const uint8_t*>(base) + shm_identity_offset, 4);
    elsewhere = data != 0 && recorded != identity;
  }
  unix_shmdt(base);
  return elsewhere;
}

bool creator_gone(pid_t pid) { return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH; }

enum class outcome { done, failed, again };

outcome try_create(const char* key_file, int id, uint32_t header, uint32_t data, int units, int mode,
                   int flags, shmem_obj** out) {
  shmem_obj* object = new_object();
  if (!object) return outcome::failed;
  object->key_file = mem_copy_text(key_file);
  bool made_lock = false;
  object->lock = object->key_file ? sem_obtain(key_file, id + 1, units, flags, &made_lock) : nullptr;
  if (!object->lock) {
    free_object(object);
    return outcome::failed;
  }
  const auto give_up = [&](outcome result) {
    discard(object, made_lock);
    return result;
  };
  uint32_t identity = 0;
  const key_t key = unix_ftok_with_identity(key_file, id, &identity);
  if (key == -1) {
    ipc_report("shmem_create", IPC_ERR_FILE, key_file);
    return give_up(outcome::failed);
  }
  const uint64_t total = 16ull + header + data;
  bool existing = false;
  for (int attempt = 0;; ++attempt) {
    object->id = unix_shmget(key, 0, 0);
    if (object->id >= 0) {
      existing = true;
      break;
    }
    if (errno != ENOENT || attempt >= 100) {
      ipc_report("shmem_create", IPC_ERR_SEGMENT, strerror(errno));
      return give_up(outcome::failed);
    }
    object->id = unix_shmget(key, static_cast<size_t>(total), UNIX_IPC_CREATE);
    if (object->id >= 0) break;
    if (errno != EEXIST) {
      ipc_report("shmem_create", IPC_ERR_SEGMENT, strerror(errno));
      return give_up(outcome::failed);
    }
  }
  object->base = static_cast<uint8_t*>(unix_shmat(object->id));
  if (!object->base) {
    // Removed between the get and the attach: look again.
    const bool gone = errno == EINVAL || errno == EIDRM;
    if (!gone) ipc_report("shmem_create", IPC_ERR_ATTACH, nullptr);
    return give_up(gone ? outcome::again : outcome::failed);
  }
  shmid_ds status{};
  if (unix_shmctl(object->id, UNIX_IPC_STAT, &status) != 0) {
    ipc_report("shmem_create", IPC_ERR_CONTROL, strerror(errno));
    return give_up(outcome::again);
  }
  object->size = status.shm_segsz > 0xffffffffu ? 0xffffffffu : static_cast<uint32_t>(status.shm_segsz);
  if (existing && arrival_hook) arrival_hook();

  if (!existing) {
    if (!sem_access(object->lock, SEM_LOCK, SEM_EXCLUSIVE)) {
      unix_shmctl(object->id, UNIX_IPC_REMOVE, nullptr);
      return give_up(outcome::failed);
    }
    shm_format_heap(object, header, data);
    shm_set_word(object, shm_identity_offset, identity);
    sem_access(object->lock, SEM_UNLOCK, SEM_EXCLUSIVE);
    *out = object;
    return outcome::done;
  }

  for (int tries = 0;; ++tries) {
    if (!sem_access(object->lock, SEM_LOCK, SEM_EXCLUSIVE)) {
      // The lock was removed under us (a clean or a last user): start over.
      const bool removed = errno == EIDRM || errno == EINVAL;
      return give_up(removed ? outcome::again : outcome::failed);
    }
    if (unix_shmctl(object->id, UNIX_IPC_STAT, &status) != 0 || (status.shm_perm.mode & SHM_DEST)) {
      sem_access(object->lock, SEM_UNLOCK, SEM_EXCLUSIVE);
      return give_up(outcome::again);
    }
    const uint32_t stored_data = shm_word(object, 0);
    uint32_t start = 0, end = 0;
    const bool sound = shm_heap_bounds(object, &start, &end);
    if (stored_data != 0 && shm_word(object, shm_identity_offset) != identity) {
      // Another key file's segment under the same key: neither used nor
      // judged abandoned, since its own processes may still be running.
      sem_access(object->lock, SEM_UNLOCK, SEM_EXCLUSIVE);
      ipc_report_foreign("shmem_create", IPC_ERR_SEGMENT, "segment", key_file);
      return give_up(outcome::failed);
    }
    const bool alone = status.shm_nattch <= 1;
    const bool stale = alone && (stored_data != 0 || creator_gone(status.shm_cpid) || tries >= 99);
    if (stale) {
      KX_PRINT_ERROR("Shared memory segment of %s (id %d) was left by a process that ended without "
                     "releasing it: it is started afresh.\n",
                     key_file, id);
      unix_shmctl(object->id, UNIX_IPC_REMOVE, nullptr);
      sem_access(object->lock, SEM_UNLOCK, SEM_EXCLUSIVE);
      return give_up(outcome::again);
    }
    if (stored_data != 0 && !sound) {
      sem_access(object->lock, SEM_UNLOCK, SEM_EXCLUSIVE);
      ipc_report("shmem_create", IPC_ERR_DAMAGED, "header");
      return give_up(outcome::failed);
    }
    const uint32_t stored_header = shm_word(object, 4);
    sem_access(object->lock, SEM_UNLOCK, SEM_EXCLUSIVE);
    if (stored_data != 0) {
      const bool fits = mode == 2 || (mode == 1 && stored_data >= data && stored_header >= header) ||
                        (mode == 0 && stored_data == data && stored_header == header);
      if (!fits) {
        ipc_report("shmem_create", IPC_ERR_SIZE, nullptr);
        release(object, 2);
        return outcome::failed;
      }
      *out = object;
      return outcome::done;
    }
    if (tries >= 100) break;
    sleep_ms(100);
  }
  ipc_report("shmem_create", IPC_ERR_SIZE, nullptr);
  return give_up(outcome::failed);
}

}  // namespace

shmem_obj* shmem_create(const char* key_file, int id, int header_size, int data_size, int units,
                        int unused, int size_mode, int flags) {
  (void)unused;
  if (header_size < 0 || data_size < 0 || data_size > 0x7fffffe0) {
    ipc_report("shmem_create", IPC_ERR_ARGUMENT, "size");
    return nullptr;
  }
  const auto header = static_cast<uint32_t>(shmem_round_header(header_size));
  const auto data = static_cast<uint32_t>(shmem_round_data(data_size));
  const key_file_lock key_lock(key_file);
  if (!key_lock.held()) {
    ipc_report("shmem_create", IPC_ERR_FILE, key_file ? key_file : "");
    return nullptr;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    shmem_obj* object = nullptr;
    switch (try_create(key_file, id, header, data, units, size_mode, flags, &object)) {
      case outcome::done:
        return object;
      case outcome::failed:
        return nullptr;
      case outcome::again:
        break;
    }
  }
  ipc_report("shmem_create", IPC_ERR_SEGMENT, "removed while attaching");
  return nullptr;
}

shmem_obj* shmem_attach(const char* key_file, int id, int header_size, int data_size, int units, int flags) {
  const int header = shmem_round_header(header_size);
  const int data = shmem_round_data(data_size);
  shmem_obj* object = shmem_create(key_file, id, header, data, units, 0, 2, flags);
  if (!object) return nullptr;
  if (!sem_access(object->lock, SEM_LOCK, SEM_SHARED)) {
    shmem_rmv(object, 1);
    return nullptr;
  }
  const uint32_t stored_data = shm_word(object, 0);
  const uint32_t stored_header = shm_word(object, 4);
  if (!sem_access(object->lock, SEM_UNLOCK, SEM_SHARED)) {
    shmem_rmv(object, 1);
    return nullptr;
  }
  // A larger segment is taken as it is: the sizes live in its header, so
  // detaching to attach again with them would only open a window in which
  // nobody is attached and the segment looks abandoned.
  if (stored_data < static_cast<uint32_t>(data) || stored_header < static_cast<uint32_t>(header)) {
    shmem_rmv(object, 1);
    ipc_report("shmem_attach", IPC_ERR_SIZE, nullptr);
    return nullptr;
  }
  return object;
}

namespace {

// Leaves the segment; the caller holds the key file's lock when the mode
// may remove it.
bool release(shmem_obj* object, int mode) {
  bool ok = true;
  const bool locked = object->lock && sem_access(object->lock, SEM_LOCK, SEM_EXCLUSIVE);
  if (!locked) ok = false;
  if (mode == 2) {
    shmid_ds status{};
    if (unix_shmctl(object->id, UNIX_IPC_STAT, &status) != 0) {
      ok = ipc_report("shmem_rmv", IPC_ERR_CONTROL, strerror(errno));
      mode = 1;
    } else {
      mode = status.shm_nattch <= 1 ? 0 : 1;
    }
  }
  if (object->base && unix_shmdt(object->base) != 0) {
    ok = ipc_report("shmem_rmv", IPC_ERR_DETACH, strerror(errno));
  }
  object->base = nullptr;
  if (mode == 0) {
    if (unix_shmctl(object->id, UNIX_IPC_REMOVE, nullptr) != 0) {
      ok = ipc_report("shmem_rmv", IPC_ERR_REMOVE_SEGMENT, strerror(errno));
    }
    // Removing the semaphore wakes whoever waits on it with an error, and
    // they start over on a fresh segment.
    if (object->lock && !sem_rmv(object->lock, 1)) {
      ok = false;
      sem_rmv(object->lock, 0);
    }
  } else {
    if (locked) sem_access(object->lock, SEM_UNLOCK, SEM_EXCLUSIVE);
    sem_rmv(object->lock, 0);
  }
  object->lock = nullptr;
  shm_forget_current(object);
  free_object(object);
  return ok;
}

}  // namespace

bool shmem_rmv(shmem_obj* object, int mode) {
  if (object == &shmem_heap_object) return true;
  if (!object) return ipc_report("shmem_rmv", IPC_ERR_ARGUMENT, "id");
  if (object->id < 0) {
    // An image in process memory: nothing in the system to release.
    shmem_close_image(object);
    return true;
  }
  if (mode == 1) return release(object, mode);
  // Held while the attach count decides, so that nobody arrives in between
  // to find the segment with only itself attached and take it for a crash's.
  // Without the key file (removed meanwhile) the segment is left all the same.
  const key_file_lock key_lock(object->key_file);
  return release(object, mode);
}

void shmem_set_arrival_hook_for_tests(void (*hook)()) { arrival_hook = hook; }

bool shmem_delete(const char* key_file, int id) {
  uint32_t identity = 0;
  const key_t key = unix_ftok_with_identity(key_file, id, &identity);
  if (key == -1) return ipc_report("shmem_delete", IPC_ERR_FILE, key_file ? key_file : "");
  // Only this key file's lock and segment go: another deployment's under
  // the same key stays, with a report.
  const bool lock_gone = sem_delete(key_file, id + 1);
  const int shmid = unix_shmget(key, 0, 0);
  if (shmid >= 0) {
    if (belongs_elsewhere(shmid, identity)) {
      return ipc_report_foreign("shmem_delete", IPC_ERR_SEGMENT, "segment", key_file);
    }
    if (unix_shmctl(shmid, UNIX_IPC_REMOVE, nullptr) != 0) {
      return ipc_report("shmem_delete", IPC_ERR_REMOVE_SEGMENT, strerror(errno));
    }
  } else if (errno != ENOENT) {
    return ipc_report("shmem_delete", IPC_ERR_SEGMENT, strerror(errno));
  }
  return lock_gone;
}
