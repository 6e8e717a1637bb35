// libFuzzer target: the key file, lock and attach sequence of shared-memory
// segments. Each input is a program over two key files (two deployments):
// the files made, emptied, replaced by a directory, a dangling or a looping
// link or a link to the other; their keys made to coincide; segments and
// lock semaphores created, attached, locked, scribbled on, left and deleted
// in any order. Whatever the order, nothing crashes, a segment or lock of one
// file is never handed out under the other's name, and once every object is
// left and both files deleted, no segment or semaphore of theirs remains.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/sim_util/shmem.h"
#include "support/sim_util/shmem_internal.h"
#include "support/sim_util/unix_ipc.h"
#include "support/util/fuzz_input.h"
#include "support/util/msg.h"

namespace {

constexpr int kObjects = 4;
constexpr int kIds = 3;
constexpr int kUnits = 64;

struct held {
  shmem_obj* object = nullptr;
  int file = 0;  // the key file it was reached through
};

std::string paths[2];
key_t shared_key_base = 0;
// Every segment and semaphore an input reached: a key file replaced since
// leaves its objects under a key nobody makes any more.
std::vector<int> segments_seen, semaphores_seen;

void seen(const shmem_obj* object) {
  if (!object) return;
  segments_seen.push_back(object->id);
  if (object->lock) semaphores_seen.push_back(object->lock->id);
}

key_t one_key_for_both(uint64_t, uint64_t, int id) { return shared_key_base + (id & 0xff); }

// The normal keys, of this process only: another process running this
// target may be given an inode this one used, and with it this one's keys.
uint64_t key_salt = 0;
key_t own_keys(uint64_t device, uint64_t inode, int id) { return unix_ipc_key(device ^ key_salt, inode, id); }

void use_keys(bool same) { unix_set_key_derivation_for_tests(same ? one_key_for_both : own_keys); }

void make_regular(const std::string& path, int bytes) {
  remove(path.c_str());
  const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  char zeros[64] = {};
  if (bytes > 0) (void)!write(fd, zeros, static_cast<size_t>(bytes % 64));
  close(fd);
}

// The key file as a careless user or another program may leave it. No FIFO:
// opening one blocks by design of the system call, not of this code.
void reshape(int file, uint8_t how) {
  const std::string& path = paths[file];
  switch (how % 6) {
    case 0:
    case 1:
      make_regular(path, how);
      break;
    case 2:
      remove(path.c_str());
      mkdir(path.c_str(), 0700);
      break;
    case 3:
      remove(path.c_str());
      (void)!symlink((path + ".none").c_str(), path.c_str());
      break;
    case 4:
      remove(path.c_str());
      (void)!symlink(path.c_str(), path.c_str());
      break;
    default:
      remove(path.c_str());
      (void)!symlink(paths[1 - file].c_str(), path.c_str());
      break;
  }
}

// Both files regular again (those that are stay the same file) and every
// trace of their keys removed, under either way of making keys.
void clean_up() {
  for (const std::string& path : paths) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) make_regular(path, 0);
  }
  for (bool same : {true, false}) {
    use_keys(same);
    for (int file = 0; file < 2; ++file) {
      for (int id = 0; id < kIds; ++id) {
        shmem_delete(paths[file].c_str(), id);
        sem_delete(paths[file].c_str(), id + 1);
      }
    }
  }
  use_keys(false);
}

bool set_up() {
  msg_error_hook = fuzz_print;
  ipc_set_report(0, nullptr);
  paths[0] = fuzz_temp_dir() + "/input";
  paths[1] = fuzz_temp_dir() + "/input.OBL";
  // Keys of this process only, so that parallel jobs do not meet.
  key_salt = static_cast<uint64_t>(getpid()) << 40;
  shared_key_base = static_cast<key_t>(0x6b000000 | (getpid() & 0xffff) << 8);
  clean_up();
  return true;
}

// A lock handed out through a key file records that file.
void check_lock_owner(const sem_rec* lock, int file) {
  uint32_t identity = 0;
  if (!lock || !unix_key_file_identity(paths[file].c_str(), &identity)) return;
  if (!sem_records_identity(lock->id, identity)) abort();
}

// A segment handed out through a key file records that file, as its lock does.
void check_owner(const shmem_obj* object, int file) {
  if (!object) return;
  check_lock_owner(object->lock, file);
  if (!object->base || object->size < 16) return;
  uint32_t identity = 0;
  if (!unix_key_file_identity(paths[file].c_str(), &identity)) return;
  uint32_t data = 0, recorded = 0;
  memcpy(&data, object->base, 4);
  memcpy(&recorded, object->base + shm_identity_offset, 4);
  if (data != 0 && recorded != identity) abort();
}

// Locks and unlocks at once: a lock held from one step to the next could
// only wait on itself, this process being every user.
void lock_briefly(sem_rec* lock, uint8_t how) {
  if (!lock) return;
  const int type = how & 1;
  if (how & 2) {
    if (sem_access(lock, SEM_DEFER, SEM_EXCLUSIVE) && sem_access(lock, SEM_LOCK, SEM_SHARED)) {
      sem_access(lock, SEM_RELEASE_ALL, 0);
    }
  } else if (sem_access(lock, SEM_LOCK, type)) {
    sem_access(lock, SEM_UNLOCK, type);
  }
  // Unbalanced and unknown requests are refused, never performed.
  sem_access(lock, SEM_UNLOCK, type);
  sem_access(lock, 4 + (how >> 2), type);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = set_up();
  (void)ready;
  fuzz_reader in{data, size};
  held objects[kObjects];
  sem_rec* locks[2] = {};
  int steps = 0;
  while (in.more() && steps++ < 48) {
    const uint8_t op = in.byte();
    const int file = op >> 7;
    const int slot = (op >> 5) & (kObjects - 1);
    const int id = in.byte() % kIds;
    switch (op & 15) {
      case 0:
        reshape(file, in.byte());
        break;
      case 1:
        use_keys(in.byte() & 1);
        break;
      case 2:
      case 3: {
        if (objects[slot].object) break;
        const int header = in.byte() * 4;
        const int bytes = in.byte() * 16;
        // Every process of a deployment names the same lock units: an
        // exclusive lock takes them all, so more than the semaphore holds
        // would wait for ever.
        shmem_obj* o = (op & 15) == 2
                           ? shmem_attach(paths[file].c_str(), id, header, bytes, kUnits, in.byte() & 3)
                           : shmem_create(paths[file].c_str(), id, header, bytes, kUnits, 0, in.byte() % 3,
                                          in.byte() & 3);
        check_owner(o, file);
        seen(o);
        objects[slot] = {o, file};
        break;
      }
      case 4:
        if (objects[slot].object) {
          shmem_rmv(objects[slot].object, in.byte() % 3);
          objects[slot] = {};
        }
        break;
      case 5:
        shmem_delete(paths[file].c_str(), id);
        break;
      case 6:
        if (shmem_obj* o = objects[slot].object) lock_briefly(o->lock, in.byte());
        break;
      case 7:
        if (shmem_obj* o = objects[slot].object) {
          // What a crashed or hostile process may leave in the header.
          // The identity word stays: a changed one is another deployment's
          // segment, which the two-file keys reach already.
          const uint32_t offset = in.byte() % 3 * 4;
          uint32_t value = static_cast<uint32_t>(in.byte()) << (in.byte() % 4 * 8);
          // A zero size word is a segment its creator is still making: the
          // arrivals wait for it, which is seconds, not a fault.
          if (offset == 0) value |= 0x10;
          shm_set_word(o, offset, value);
        }
        break;
      case 8:
        if (!locks[file]) {
          locks[file] = sem_create(paths[file].c_str(), id + 4, kUnits, in.byte() & 3);
          check_lock_owner(locks[file], file);
          if (locks[file]) semaphores_seen.push_back(locks[file]->id);
        }
        break;
      case 9:
        lock_briefly(locks[file], in.byte());
        break;
      case 10:
        if (locks[file]) {
          // A removal that fails keeps the record for the caller to free.
          if (!sem_rmv(locks[file], in.byte() & 1)) sem_rmv(locks[file], 0);
          locks[file] = nullptr;
        }
        break;
      case 11:
        sem_created(paths[file].c_str(), id);
        break;
      default:
        break;
    }
  }
  for (held& h : objects) {
    if (h.object) shmem_rmv(h.object, 2);
  }
  for (sem_rec*& lock : locks) {
    if (lock && !sem_rmv(lock, 1)) sem_rmv(lock, 0);
  }
  clean_up();
  // Deleting through its file removed every segment whose file is still
  // the one it records; only those of replaced files may be left.
  uint32_t identities[2] = {};
  for (int file = 0; file < 2; ++file) unix_key_file_identity(paths[file].c_str(), &identities[file]);
  for (int shmid : segments_seen) {
    void* base = unix_shmat(shmid);
    if (!base) continue;
    uint32_t recorded = 0;
    memcpy(&recorded, static_cast<uint8_t*>(base) + shm_identity_offset, 4);
    unix_shmdt(base);
    if (recorded != 0 && (recorded == identities[0] || recorded == identities[1])) abort();
    unix_shmctl(shmid, UNIX_IPC_REMOVE, nullptr);
  }
  for (int semid : semaphores_seen) semctl(semid, 0, IPC_RMID);
  segments_seen.clear();
  semaphores_seen.clear();
  return 0;
}
