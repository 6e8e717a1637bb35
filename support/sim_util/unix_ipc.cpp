#include "support/sim_util/unix_ipc.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "support/util/start_file.h"

int32_t unix_getpid() { return static_cast<int32_t>(getpid()); }

key_t unix_ftok(const char* path, int id) {
  if (!path || !*path) {
    errno = EINVAL;
    return -1;
  }
  const key_t key = ftok(path, id & 0xff);
  if (key == IPC_PRIVATE) {
    errno = EINVAL;
    return -1;
  }
  return key;
}

int unix_semget(key_t key, int count, int flags) { return semget(key, count, flags | UNIX_IPC_MODE); }

int unix_semop(int id, sembuf* operations, size_t count) {
  int r;
  do {
    r = semop(id, operations, count);
  } while (r < 0 && errno == EINTR);
  return r;
}

int unix_semctl(int id, int number, int command) { return semctl(id, number, command); }

int unix_sem_value(int id) { return semctl(id, 0, GETVAL); }

int unix_sem_stat(int id, semid_ds* status) { return semctl(id, 0, IPC_STAT, status); }

int unix_shmget(key_t key, size_t size, int flags) { return shmget(key, size, flags | UNIX_IPC_MODE); }

void* unix_shmat(int id) {
  void* address = shmat(id, nullptr, 0);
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
