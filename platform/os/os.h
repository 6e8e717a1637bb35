// Clock, sleeping, the user and the disk: the few kernel services that the
// support libraries need beyond the standard library.
#pragma once

#include <cstddef>
#include <cstdint>

// Milliseconds on a clock that never jumps (not the time of day).
int64_t os_tick_ms();

// Suspends the calling thread; 0 gives the processor to another thread.
void os_sleep_ms(uint32_t msecs);

// The login name of the effective user into buf; false when there is none.
bool os_user_name(char* buf, size_t size);

// Block size, total and free blocks of the file system holding path.
struct os_disk_space {
  uint64_t block_size;
  uint64_t total_blocks;
  uint64_t free_blocks;
};
bool os_query_disk_space(const char* path, os_disk_space* out);

// Lists a directory, "." and ".." included. A plain directory is one the
// owner may write to that is not a symbolic link: callers list those after
// every other entry. Returns false when the directory cannot be read; the
// callback returns false to stop early.
using os_dir_visit = bool (*)(void* context, const char* name, bool is_dir, bool plain_dir);
bool os_list_directory(const char* path, os_dir_visit visit, void* context);

// Removes one file (never a directory) / one empty directory.
bool os_delete_file(const char* path);
bool os_remove_directory(const char* path);
