/*
 * Wraps the System V semaphore and shared-memory calls and makes their keys from a key file's
 * device and inode numbers. unix_ftok_with_identity stats the file once and hashes those numbers
 * twice, with different seeds and word orders, into a key and an identity word, so both describe
 * the same file. A test hook can replace only the key half. Semaphore waits and the file lock
 * retry when a signal interrupts them.
 */
#include "support/sim_util/unix_ipc.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

#include "support/util/start_file.h"

int32_t unix_getpid() { return static_cast<int32_t>(getpid()); }

namespace {

key_t (*derivation_for_tests)(uint64_t, uint64_t, int) = nullptr;

// FNV-1a over the words, each as eight bytes.
uint64_t hash_words(uint64_t seed, std::initializer_list<uint64_t> words) {
  uint64_t h = seed;
  for (uint64_t w : words) {
    for (int i = 0; i < 8; ++i) {
      // Bytes are taken low byte first, so the word 0x0102 feeds 0x02, then 0x01, then six zero
      // bytes, whatever the host's byte order.
      h ^= (w >> (8 * i)) & 0xff;
      h *= 0x100000001b3ull;
    }
  }
  return h;
}

// Both halves of the hash count: 0x0000000100000002 folds to 3.
uint32_t fold(uint64_t h) { return static_cast<uint32_t>(h ^ (h >> 32)); }

bool file_numbers(const char* path, uint64_t* device, uint64_t* inode) {
  if (!path || !*path) {
    errno = EINVAL;
    return false;
  }
  struct stat status {};
  if (stat(path, &status) != 0) return false;
  *device = static_cast<uint64_t>(status.st_dev);
  *inode = static_cast<uint64_t>(status.st_ino);
  return true;
}

}  // namespace

key_t unix_ipc_key(uint64_t device, uint64_t inode, int id) {
  // Only the low eight bits of id count, so ids 1 and 257 give the same key.
  const uint64_t byte = static_cast<uint64_t>(id & 0xff);
  const uint32_t key = fold(hash_words(0xcbf29ce484222325ull, {device, inode, byte}));
  // Neither the private key nor the -1 that stands for failure.
  const bool reserved = key == static_cast<uint32_t>(IPC_PRIVATE) || key == 0xffffffffu;
  // Both reserved results become 1, so a key of 1 can also come from a hash that really was 1.
  return static_cast<key_t>(reserved ? 1u : key);
}

uint32_t unix_key_identity(uint64_t device, uint64_t inode) {
  const uint32_t identity = fold(hash_words(0x84222325cbf29ce4ull, {inode, device, 0x6b657966ull}));
  return identity ? identity : 1;
}

bool unix_key_file_identity(const char* path, uint32_t* identity) {
  uint64_t device = 0, inode = 0;
  if (!file_numbers(path, &device, &inode)) return false;
  *identity = unix_key_identity(device, inode);
  return true;
}

void unix_set_key_derivation_for_tests(key_t (*derive)(uint64_t, uint64_t, int)) {
  derivation_for_tests = derive;
}

key_t unix_ftok(const char* path, int id) {
  uint32_t identity = 0;
  // The identity is written to a local and then dropped.
  return unix_ftok_with_identity(path, id, &identity);
}

key_t unix_ftok_with_identity(const char* path, int id, uint32_t* identity) {
  uint64_t device = 0, inode = 0;
  if (!file_numbers(path, &device, &inode)) return -1;
  *identity = unix_key_identity(device, inode);
  const key_t key =
      derivation_for_tests ? derivation_for_tests(device, inode, id) : unix_ipc_key(device, inode, id);
  // Checked after the derivation because a test hook may return the private key; the identity has
  // already been written even in that case.
  if (key == IPC_PRIVATE) {
    errno = EINVAL;
    return -1;
  }
  return key;
}

// The 0600 mode bits are OR'ed into whatever flags the caller passes.
int unix_semget(key_t key, int count, int flags) { return semget(key, count, flags | UNIX_IPC_MODE); }

int unix_semop(int id, sembuf* operations, size_t count) {
  int r;
  do {
    r = semop(id, operations, count);
  } while (r < 0 && errno == EINTR);
  return r;
}

int unix_semctl(int id, int number, int command) { return semctl(id, number, command); }

int unix_sem_value(int id, int number) { return semctl(id, number, GETVAL); }

int unix_sem_stat(int id, semid_ds* status) { return semctl(id, 0, IPC_STAT, status); }

int unix_shmget(key_t key, size_t size, int flags) { return shmget(key, size, flags | UNIX_IPC_MODE); }

void* unix_shmat(int id) {
  void* address = shmat(id, nullptr, 0);
  // shmat reports failure as (void*)-1; callers see null instead, with shmat's errno left in
  // place.
  return address == reinterpret_cast<void*>(-1) ? nullptr : address;
}

int unix_shmdt(const void* address) { return shmdt(address); }

int unix_shmctl(int id, int command, shmid_ds* status) { return shmctl(id, command, status); }

int unix_lock_file(const char* path) {
  if (!path || !*path) {
    errno = EINVAL;
    return -1;
  }
  // A pipe or device put in the key file's place must not block the open.
  const int fd = kx_open_regular_file(path, kx_file_rules{.max_bytes = 0, .outcome = "it is not locked"});
  if (fd < 0) return -1;
  int r;
  do {
    r = flock(fd, LOCK_EX);
  } while (r < 0 && errno == EINTR);
  if (r < 0) {
    // close may overwrite errno, so the flock error is saved and restored after it.
    const int saved = errno;
    close(fd);
    errno = saved;
    return -1;
  }
  return fd;
}

void unix_unlock_file(int fd) {
  // Closing the only descriptor of the open file gives the lock back.
  if (fd >= 0) close(fd);
}
