// Opening the files the run reads at start-up (font.map, object option files,
// the service configuration). Such a file may be a link to a device, a named
// pipe or a directory; reading one of those would block or never end, so
// only a regular file of bounded size is opened.
#pragma once

#include <cstddef>
#include <cstdio>

// Files larger than this are refused rather than read for minutes.
constexpr size_t KX_START_FILE_MAX = size_t{256} << 20;

// The file opened for reading, or null. A file that does not exist is null
// without a word, as a missing optional file is normal; a file that exists
// but cannot be read (no permission, a link to nothing, a link loop, a
// directory, a device or pipe, too large) is reported on the error hook,
// naming it, and is then taken as missing.
FILE* kx_open_start_file(const char* path);

// Tests only: a smaller size bound (0 restores the default).
void kx_set_start_file_max_for_tests(size_t max_bytes);
