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

// Opens path for reading only when it is a regular file of at most max_bytes
// (0: any size); with create, a missing file is made, empty and for this user
// only. The open never blocks (a named pipe without a writer, a device), the
// checks are made on the descriptor opened, so a swap between check and open
// cannot pass, and the descriptor is blocking again when returned. Returns -1
// with errno on failure, and *why a reason for the user, or null when the
// file is simply missing (a link to nothing is not simply missing).
int os_open_regular_file(const char* path, size_t max_bytes, bool create, const char** why);

// Opens path for writing with the flags of open(2) (O_WRONLY or O_RDWR,
// O_CREAT made with 0666 less the umask, O_TRUNC, O_APPEND) only when it is a
// regular file: a link, a pipe, a device or a directory there is refused at
// once and never truncated, and nothing is written where a link leads.
// Returns -1 with errno and *why a reason for the user, or null when the file
// is simply missing.
int os_open_regular_output(const char* path, int flags, const char** why);

// Why a file of this mode (from stat) is not a regular file, or null.
const char* os_not_regular(unsigned mode);
