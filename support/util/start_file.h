// Opening the files the run reads at start-up (font.map, object option files,
// the service configuration) or on a peer's request or from an action
// (network and channel files, KIVO.INI, the shared-memory key file, pictures,
// fonts, map descriptions, the printer prolog). Such a file may be a link to
// a device, a named pipe or a directory; reading one of those would block or
// never end, so only a regular file of bounded size is opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Files larger than this are refused rather than read for minutes.
constexpr size_t KX_START_FILE_MAX = size_t{256} << 20;

// The file opened for reading, or null. A file that does not exist is null
// without a word, as a missing optional file is normal; a file that exists
// but cannot be read (no permission, a link to nothing, a link loop, a
// directory, a device or pipe, too large) is reported on the error hook,
// naming it, and is then taken as missing.
FILE* kx_open_start_file(const char* path);

// How kx_open_regular_file treats a path.
struct kx_file_rules {
  // Files larger than this are refused; 0 for a file that is never read.
  size_t max_bytes = KX_START_FILE_MAX;
  // A missing file is made, empty and for this user only.
  bool create = false;
  // Ends the message that names a refused file.
  const char* outcome = "it is taken as missing";
};

// The one safe opener: a read-only descriptor of a regular file, or -1 with
// errno. The
// open never blocks (a named pipe without a writer, a device), the file is
// checked on the descriptor opened, so a swap between check and open cannot
// pass, and the descriptor is blocking again when returned. A missing file
// that is not made is -1 without a word (unless it is a link to nothing);
// every other refusal is one message on the error hook naming the path, the
// reason and rules.outcome.
int kx_open_regular_file(const char* path, const kx_file_rules& rules);

// The same, as a stream for reading; null after the same messages.
FILE* kx_open_regular_stream(const char* path, const kx_file_rules& rules);

// The message of the safe opener, for a reader below this layer that gave
// why a file was refused (nothing when why is null).
void kx_report_refused_file(const char* path, const char* why, const char* outcome);

// A stream for writing the output file path ("w" emptied, "a" appended to),
// made when missing; or null. What is there but is not a regular file (a
// link, a pipe, a device, a directory) is never opened for writing, so it
// cannot block, be emptied or be written through, and gets a message naming
// the path; any other
// failure (no such folder, no permission) is left to the caller's message.
FILE* kx_open_output_stream(const char* path, const char* mode);

// An upper bound of the lines of an opened start-up file, so that a table
// read from it can be made once at its full size; the file is then read
// again from its start.
int32_t kx_count_start_file_lines(FILE* file);

// Tests only: a smaller size bound (0 restores the default).
void kx_set_start_file_max_for_tests(size_t max_bytes);

// Writing a file the run replaces (the object log at exit). The new text goes
// to a temporary file beside it, which is renamed over the old one only when
// it is whole: a link to the old file keeps its text, a crash leaves the old
// file as it was, and nothing is ever opened for writing at the path itself,
// so a pipe or device there cannot block the run.
struct kx_replacement {
  FILE* out = nullptr;  // where the new text goes; null when refused
  std::string temp;
  std::string path;
};

// Starts replacing path: out is set, or it stays null after a message naming
// the path and why it is not written (a link, a directory, a pipe, a device,
// a file the run may not replace, a folder it may not write in).
kx_replacement kx_replace_begin(const char* path);
// Puts the new text in place of the old one, or leaves the old one and drops
// the new one after a message when writing it failed. True when replaced.
bool kx_replace_commit(kx_replacement* r);
