#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "support/sim_util/shmem.h"
#include "support/sim_util/shmem_internal.h"
#include "support/sim_util/unix_ipc.h"
#include "support/util/mem.h"

namespace {

// Beside the lock itself (semaphore 0), a set holds its key file's identity
// in three semaphores of 11 bits each (one holds at most 32767): a set
// reached through another key file's key (two keys that came out the same)
// is another deployment's lock, as a segment is told apart by the identity
// it records.
constexpr int identity_parts = 3;
constexpr int set_size = 1 + identity_parts;

int identity_part(uint32_t identity, int part) { return static_cast<int>((identity >> (11 * part)) & 0x7ff); }

void free_record(sem_rec* record) { mem_free(record, sizeof *record); }

// A semaphore set is made by one call and given its units by a second: an
// opener that comes between them waits for the first operation to land.
bool wait_initialised(int id) {
  for (int i = 0; i < 100; ++i) {
    semid_ds status{};
    if (unix_sem_stat(id, &status) != 0) return false;
    if (status.sem_otime != 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  errno = ETIMEDOUT;
  return false;
}

// The units and the identity land in one operation, so whoever sees the set
// initialised sees whose it is. Without undo: the units belong to the
// semaphore, not to its creator.
bool initialise(int id, int units, uint32_t identity) {
  sembuf operations[set_size]{};
  size_t count = 0;
  operations[count].sem_num = 0;
  operations[count++].sem_op = static_cast<short>(units);
  for (int part = 0; part < identity_parts; ++part) {
    const int value = identity_part(identity, part);
    if (value == 0) continue;
    operations[count].sem_num = static_cast<unsigned short>(1 + part);
    operations[count++].sem_op = static_cast<short>(value);
  }
  return unix_semop(id, operations, count) == 0;
}

}  // namespace

bool sem_records_identity(int semid, uint32_t identity) {
  semid_ds status{};
  if (unix_sem_stat(semid, &status) != 0 || status.sem_nsems != set_size) return false;
  for (int part = 0; part < identity_parts; ++part) {
    if (unix_sem_value(semid, 1 + part) != identity_part(identity, part)) return false;
  }
  return true;
}

sem_rec* sem_new(int units) {
  auto* record = static_cast<sem_rec*>(mem_alloc(sizeof(sem_rec)));
  if (!record) return nullptr;
  *record = sem_rec{};
  // One unit would let a shared holder in beside an exclusive one.
  record->units = static_cast<int16_t>(units < 1 ? 1 : units > 30000 ? 30000 : units);
  return record;
}

sem_rec* sem_set_recursive(sem_rec* record, int flag) {
  if (record) record->recursive = flag ? 1 : 0;
  return record;
}

sem_rec* sem_obtain(const char* key_file, int id, int units, int flags, bool* made) {
  *made = false;
  sem_rec* record = sem_new(units);
  if (!record) return nullptr;
  uint32_t identity = 0;
  const key_t key = unix_ftok_with_identity(key_file, id, &identity);
  if (key == -1) {
    ipc_report("sem_create", IPC_ERR_FILE, key_file ? key_file : "");
    free_record(record);
    return nullptr;
  }
  for (int attempt = 0;; ++attempt) {
    int sid = unix_semget(key, 1, 0);
    if (sid >= 0) {
      if (!wait_initialised(sid)) {
        ipc_report("sem_create", IPC_ERR_SEMAPHORE, strerror(errno));
        free_record(record);
        return nullptr;
      }
      if (!sem_records_identity(sid, identity)) {
        ipc_report_foreign("sem_create", IPC_ERR_SEMAPHORE, "semaphore", key_file);
        free_record(record);
        return nullptr;
      }
      record->id = sid;
      break;
    }
    if (errno != ENOENT || attempt >= 100) {
      ipc_report("sem_create", IPC_ERR_SEMAPHORE, strerror(errno));
      free_record(record);
      return nullptr;
    }
    sid = unix_semget(key, set_size, UNIX_IPC_CREATE);
    if (sid >= 0) {
      if (!initialise(sid, record->units, identity)) {
        ipc_report("sem_create", IPC_ERR_SEMAPHORE, strerror(errno));
        unix_semctl(sid, 0, UNIX_IPC_REMOVE);
        free_record(record);
        return nullptr;
      }
      record->id = sid;
      *made = true;
      break;
    }
    if (errno != EEXIST) {
      ipc_report("sem_create", IPC_ERR_SEMAPHORE, strerror(errno));
      free_record(record);
      return nullptr;
    }
  }
  record->undo = (flags & SEM_FLAG_UNDO) ? 1 : 0;
  record->recursive = (flags & SEM_FLAG_RECURSIVE) ? 1 : 0;
  return record;
}

sem_rec* sem_create(const char* key_file, int id, int units, int flags) {
  bool made = false;
  return sem_obtain(key_file, id, units, flags, &made);
}

bool sem_access(sem_rec* record, int operation, int type) {
  if (!record) return ipc_report("sem_access", IPC_ERR_ARGUMENT, "id");
  if (operation == SEM_DEFER) {
    if (!record->recursive) return ipc_report("sem_access", IPC_ERR_ARGUMENT, "lock_flag");
    record->deferred = 1;
    record->deferred_type = type;
    return true;
  }
  if (operation == SEM_LOCK && record->deferred) {
    record->deferred = 0;
    if (!sem_access(record, SEM_LOCK, record->deferred_type)) return false;
  }
  if (operation == SEM_RELEASE_ALL) {
    record->deferred = 0;
    if (record->nesting < 1) return true;
    record->nesting = 1;
    operation = SEM_UNLOCK;
  }
  bool first_lock = false;
  if (record->recursive && operation == SEM_LOCK) {
    ++record->nesting;
    if (record->nesting > 1) {
      if (record->outer_type == SEM_SHARED && type == SEM_EXCLUSIVE) {
        // The count stays balanced: the caller will not unlock a lock it
        // did not get.
        --record->nesting;
        return ipc_report("sem_access", IPC_ERR_ACCESS_TYPE, nullptr);
      }
      return true;
    }
    record->outer_type = type;
    record->released = 0;
    first_lock = true;
  } else if (record->recursive && operation == SEM_UNLOCK) {
    --record->nesting;
    if (record->nesting > 0) return true;
    if (record->nesting < 0) {
      record->nesting = 0;
      return ipc_report("sem_access", IPC_ERR_UNBALANCED, nullptr);
    }
    type = record->outer_type;
    record->released = 1;
  }
  short amount = 0;
  if (type == SEM_SHARED) {
    amount = 1;
  } else if (type == SEM_EXCLUSIVE) {
    amount = record->units;
  } else {
    if (first_lock) --record->nesting;
    return ipc_report("sem_access", IPC_ERR_ACCESS_TYPE, std::to_string(type).c_str());
  }
  if (operation != SEM_LOCK && operation != SEM_UNLOCK) {
    return ipc_report("sem_access", IPC_ERR_ACCESS, std::to_string(operation).c_str());
  }
  sembuf op{};
  op.sem_num = 0;
  op.sem_op = static_cast<short>(operation == SEM_LOCK ? -amount : amount);
  op.sem_flg = static_cast<short>(record->undo ? SEM_UNDO : 0);
  if (record->id < 0 || unix_semop(record->id, &op, 1) != 0) {
    const int saved = record->id < 0 ? EINVAL : errno;
    if (first_lock) {
      record->nesting = 0;
      record->released = 1;
    }
    ipc_report("sem_access", IPC_ERR_SEMOP, strerror(saved));
    errno = saved;
    return false;
  }
  return true;
}

bool sem_rmv(sem_rec* record, int remove) {
  if (!record) return true;
  if (remove && record->id >= 0 && unix_semctl(record->id, 0, UNIX_IPC_REMOVE) != 0) {
    return ipc_report("sem_rmv", IPC_ERR_REMOVE_SEMAPHORE, strerror(errno));
  }
  free_record(record);
  return true;
}

bool sem_delete(const char* key_file, int id) {
  uint32_t identity = 0;
  const key_t key = unix_ftok_with_identity(key_file, id, &identity);
  if (key == -1) return ipc_report("sem_delete", IPC_ERR_FILE, key_file ? key_file : "");
  const int sid = unix_semget(key, 1, 0);
  if (sid >= 0) {
    // Another deployment's lock stays: its processes are locking with it.
    // A set never initialised is a crashed creator's, and nobody's.
    if (wait_initialised(sid) && !sem_records_identity(sid, identity)) {
      return ipc_report_foreign("sem_delete", IPC_ERR_REMOVE_SEMAPHORE, "semaphore", key_file);
    }
    if (unix_semctl(sid, 0, UNIX_IPC_REMOVE) != 0) {
      return ipc_report("sem_delete", IPC_ERR_REMOVE_SEMAPHORE, strerror(errno));
    }
  } else if (errno != ENOENT) {
    return ipc_report("sem_delete", IPC_ERR_SEMAPHORE, strerror(errno));
  }
  return true;
}

bool sem_created(const char* key_file, int id) {
  uint32_t identity = 0;
  const key_t key = unix_ftok_with_identity(key_file, id + 1, &identity);
  if (key == -1) return ipc_report("sem_created", IPC_ERR_FILE, key_file ? key_file : "");
  const int sid = unix_semget(key, 1, 0);
  return sid >= 0 && sem_records_identity(sid, identity);
}
