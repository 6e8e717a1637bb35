#include "channels/comm/shm_attach.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "channels/comm/shm_catalogue.h"

namespace {

chan_storage* attached = nullptr;
std::string key_file;

}  // namespace

const char* sim_shmem_key_file(bool make) {
  const char* data = getenv("KIVO_DATA");
  if (!data || !*data) {
    key_file.clear();
    return key_file.c_str();
  }
  key_file = std::string(data) + "/filekeys";
  if (make) mkdir(key_file.c_str(), 0700);
  key_file += "/shmem";
  if (make) {
    // Only this user's processes share the segment.
    const int fd = open(key_file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) close(fd);
  }
  return key_file.c_str();
}

bool sim_attach_shmem(int size, int flags) {
  const char* data = getenv("KIVO_DATA");
  if (!data || !*data) {
    fprintf(stderr, "Environment variable KIVO_DATA not set.\n");
    return false;
  }
  const std::string path = sim_shmem_key_file(true);
  chan_storage* handle = chan_create_shmid(path.c_str(), 0, size, 64, flags);
  if (!handle) {
    fprintf(stderr, "Cannot allocate channels out of shared memory \n");
    return false;
  }
  if (!chan_set_gbl_shmid(handle)) {
    fprintf(stderr, "Cannot engage the channel's shared memory segment\n");
    chan_delete_shmid(handle, false);
    return false;
  }
  attached = handle;
  return true;
}

bool sim_shmem_attached() { return attached != nullptr; }

bool sim_detach_shmem(int remove) {
  if (!attached) return true;
  const bool ok = chan_delete_shmid(attached, remove != 0);
  // The handle is gone either way; keeping it would release it twice.
  attached = nullptr;
  return ok;
}
