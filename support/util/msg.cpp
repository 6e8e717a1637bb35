#include "support/util/msg.h"

#include <cstdio>
#include <cstdlib>

#include "support/util/msg_box.h"

msg_fatal_fn msg_fatal_hook = msg_default_fatal;
msg_print_fn msg_error_hook = msg_default_error;
msg_print_fn msg_trace_hook = msg_default_trace;

namespace {

int runtime_language = 1;
int support_language = 1;

// Shared by the three defaults, as the hooks are called from the GUI thread.
char format_buffer[4096];
int fatal_once = 1;

const char* lookup(const msg_catalogue& cat, int language, int set, int number,
                   const char* default_text) {
  if (set < 1 || set > cat.set_count || number < 1 || number > cat.row_count[set]) {
    return default_text;
  }
  const msg_row& row = cat.rows[set][number - 1];
  // A row that no call of the system names carries no text; its caller's
  // English default is the text.
  if (row.slot[0] == nullptr) return default_text;
  return row.slot[language - 1];
}

int clamp_language(int language) { return language >= 1 && language <= 4 ? language : 1; }

void format_into_buffer(const char* format, va_list args) {
  if (format == nullptr) {
    format_buffer[0] = '\0';
    return;
  }
  vsnprintf(format_buffer, sizeof format_buffer, format, args);
}

int show_in_box(const char* format, va_list args) {
  format_into_buffer(format, args);
  return msg_box_show(format_buffer, "KIVO");
}

}  // namespace

const char* kx_msg_lookup(int set, int number, const char* default_text) {
  return lookup(kx_runtime_catalogue, runtime_language, set, number, default_text);
}

void kx_msg_set_language(int language) { runtime_language = clamp_language(language); }

const char* msg_lookup(int set, int number, const char* default_text) {
  return lookup(kx_support_catalogue, support_language, set, number, default_text);
}

void msg_set_language(int language) { support_language = clamp_language(language); }

void msg_default_fatal(const char* format, ...) {
  // An exit handler that raises a second fatal error while the first one is
  // ending the process gets back here and must simply return.
  if (fatal_once <= 0) return;
  --fatal_once;
  va_list args;
  va_start(args, format);
  show_in_box(format, args);
  va_end(args);
  exit(1);
}

int msg_default_error(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int answer = show_in_box(format, args);
  va_end(args);
  return answer;
}

int msg_default_trace(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int answer = show_in_box(format, args);
  va_end(args);
  return answer;
}
