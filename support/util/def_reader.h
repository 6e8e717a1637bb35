// The definition reader: the line source of the network and channel file
// scanner. It joins lines continued by a backslash, drops '#' comments, keeps
// "set NAME = VALUE" lines as definitions and expands "$NAME" in every other
// line, longest name first, nested up to 100 levels.
//
// One reader per process; definitions accumulate over the files read until
// me_free_definitions.
#pragma once

#include <cstddef>
#include <cstdio>

// A logical line longer than this, or one whose expansion grows beyond it, is
// reported through the error hook and skipped; the next line is read.
constexpr size_t ME_MAX_LINE = size_t{1} << 20;
// A stream longer than this is reported and its rest skipped, whatever it
// holds: a stream that never ends (a device) cannot hold the run. Such a
// stream stays ended until me_free_definitions.
constexpr size_t ME_MAX_FILE = size_t{256} << 20;

// The next expanded line that is not a definition, valid until the next call,
// or null at the end of the stream. With skip_blank, lines that are empty or
// white space after expansion are skipped. A last line without a newline is
// not returned.
const char* me_read_line(FILE* stream, bool skip_blank);
// Newlines read so far: the number of the line just returned.
int me_line_number();
// Forgets every definition, resets the line count and releases the buffers.
void me_free_definitions();

// Tests only: smaller limits (0 restores the defaults).
void me_set_limits_for_tests(size_t max_line, size_t max_expansion);
void me_set_file_limit_for_tests(size_t max_bytes);
