#include "channels/comm/shm_attach.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "channels/comm/shm_catalogue.h"
#include "support/util/start_file.h"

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
    // Only this user's processes share the segment. A pipe or device in its
    // place would block the open, so it is made through the safe opener.
    const int fd = kx_open_regular_file(key_file.c_str(),
                                        kx_file_rules{.max_bytes = 0, .create = true, .outcome = "no shared memory is used"});
    if (fd < 0) {
      key_file.clear();
      return key_file.c_str();
    }
    close(fd);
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
  if (path.empty()) return false;  // the key file was refused, with a message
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
