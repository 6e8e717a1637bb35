// Opening the files the run reads at start-up (font.map, object option files,
// the service configuration). Such a file may be a link to a device, a named
// pipe or a directory; reading one of those would block or never end, so
// only a regular file of bounded size is opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Files larger than this are refused rather than read for minutes.
constexpr size_t KX_START_FILE_MAX = size_t{256} << 20;

// The file opened for reading, or null. A file that does not exist is null
// without a word, as a missing optional file is normal; a file that exists
// but cannot be read (no permission, a link to nothing, a link loop, a
// directory, a device or pipe, too large) is reported on the error hook,
// naming it, and is then taken as missing.
FILE* kx_open_start_file(const char* path);

// An upper bound of the lines of an opened start-up file, so that a table
// read from it can be made once at its full size; the file is then read
// again from its start.
int32_t kx_count_start_file_lines(FILE* file);

// Tests only: a smaller size bound (0 restores the default).
void kx_set_start_file_max_for_tests(size_t max_bytes);
