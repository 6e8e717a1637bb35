// The operating-system interface: exit handlers, directories and listings,
// file copies and moves, whole trees, temporary names, starting programs,
// sleeping, the user and host names, the time of day, a case-blind compare,
// and the two colour-space conversions of the colour code.
//
// Results follow the standard library's shapes (opendir/readdir, access,
// gettimeofday). Texts returned in static buffers are overwritten by the
// next call of the same operation.
#pragma once

#include <cstddef>
#include <cstdint>

// Exit handlers and sleeping.
int osi_atexit(void (*handler)());
void osi_sleep(uint32_t msecs);  // 0 yields
void tqx_nap(int32_t msecs);     // negative counts as 0

// Paths and files.
char* osi_getcwd(char* buf, size_t size);
int osi_access(const char* path, int mode);  // 0 exists, 2 write, 4 read, 6 both
int osi_mkdir(const char* path);
int osi_delete_file(const char* path);  // non-zero when the file was deleted
bool osi_is_directory(const char* path);
int osi_copy_file(const char* source, const char* destination);  // 0, or -1
int osi_move_file(const char* source, const char* destination);  // 0, or -1
bool osi_remove_tree(const char* directory);
bool osi_copy_tree(const char* source, const char* destination);
// A new malloc'ed name for a file that does not exist yet, in directory (else
// $TMPDIR, else /tmp), starting with prefix; the caller frees it.
char* osi_temp_name(const char* directory, const char* prefix);

// The disk record: all words 0 but those named.
struct osi_disk_info {
  uint32_t reserved0;
  uint32_t bytes_per_cluster;
  uint32_t reserved2;
  uint32_t total_clusters;
  uint32_t free_clusters;
  uint32_t reserved5;
  int32_t minus_one;
  uint32_t reserved7;
  uint32_t reserved8;
  uint32_t reserved9;
};
// Free bytes on the volume of path (-1 when it cannot be asked); fills info
// when given, each count held at 0xFFFFFFFF when it does not fit.
int64_t osi_disk_free_space(const char* path, osi_disk_info* info);

// Programs. Both take an argument vector ending with a null pointer and start
// argv[0] directly (looked up in PATH when it holds no '/').
// Starts without waiting; 0, or -1 when it cannot start.
int osi_spawn(int argc, const char* const* argv);
// Collects the programs osi_spawn started that have ended; registered as an
// exit handler by the first osi_spawn.
void osi_free_spawned();
// Runs and waits. With output_file (which must not exist yet) the program's
// standard output and error go there. The exit code, or -1 when the program
// cannot start.
int osi_run_and_wait(const char* const* argv, const char* output_file);

// Directory streams: the whole directory is read at open; every entry but
// the plain directories first, then those, each group sorted by name.
struct osi_dir_entry {
  uint16_t d_ino;      // entry number, from 1
  int32_t d_off;       // 32 x (number - 1)
  int32_t d_namlen;
  char d_name[260];
};
struct osi_dir_name;
struct osi_dir_stream {
  int32_t position;  // entries handed out
  osi_dir_name* first;
  osi_dir_name* current;
};
osi_dir_stream* osi_opendir(const char* path);  // errno ENOTDIR for "" or a non-directory
osi_dir_entry* osi_readdir(osi_dir_stream* stream);
int osi_closedir(osi_dir_stream* stream);
void osi_rewinddir(osi_dir_stream* stream);
void osi_seekdir(osi_dir_stream* stream, long position);
long osi_telldir(osi_dir_stream* stream);  // -1 for null

// The user, the machine and the clock.
const char* osi_get_user_name();  // the last good answer when none can be had
int osi_gethostname(char* buf, size_t length);
const char* osi_system_type();
struct osi_timeval {
  int64_t tv_sec;   // since 1970
  int32_t tv_usec;  // whole milliseconds x 1000
};
int osi_gettimeofday(osi_timeval* tv);  // 1

// Texts.
const char* osi_itoa(int value);
int osi_strcasecmp(const char* a, const char* b);  // folds A-Z only
// The texts joined with single blanks; the list ends with a null pointer.
// The result is cut to fit the 260-byte static buffer.
const char* osi_join_words(const char* first, ...);

// Colours: hue in degrees [0, 360), saturation and value in [0, 1], channels
// 0 to 255.
void hsv_to_rgb(float h, float s, float v, uint16_t* r, uint16_t* g, uint16_t* b);
void rgb_to_hsv(uint16_t r, uint16_t g, uint16_t b, float* h, float* s, float* v);
