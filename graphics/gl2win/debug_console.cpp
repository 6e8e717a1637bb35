// The debug console over the standard error stream.
#include "graphics/gl2win/debug_console.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/util/msg_format.h"

namespace {

// Null stands for the standard error stream, as stream() shows.
FILE* g_stream;
bool g_opened;

FILE* stream() { return g_stream ? g_stream : stderr; }

// Flushes after each write so the text is in the stream when the call returns; 1 only when every
// byte was written.
int put(const char* text, size_t length) {
  FILE* out = stream();
  const bool ok = fwrite(text, 1, length, out) == length;
  fflush(out);
  return ok ? 1 : 0;
}

}  // namespace

int debugw_open_console(uint16_t, uint16_t) {
  g_opened = true;
  return 1;
}

bool debugw_console_opened() { return g_opened; }

void debugw_set_console_stream(FILE* s) {
  g_stream = s;
  g_opened = false;
}

int debugw_write(const char* text) {
  // Opening only sets the flag; the size is not used.
  if (!g_opened) debugw_open_console(200, 200);
  if (!text) return 0;
  return put(text, strlen(text));
}

int debugw_printf(const char* format, ...) {
  if (!g_opened) debugw_open_console(200, 200);
  if (!format) return 0;
  va_list args;
  va_start(args, format);
  // The text is formatted into a string of any length, so nothing is cut.
  const std::string text = msg_vformat(format, args);
  va_end(args);
  return put(text.data(), text.size());
}
