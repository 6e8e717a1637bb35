/*
 * Hands text to the box hook when one is set; otherwise writes "title: text" to standard error,
 * adds a final newline if missing, and returns 1.
 */
#include "support/util/msg_box.h"

#include <cstdio>

msg_box_fn msg_box_hook = nullptr;

int msg_box_show(const char* text, const char* title) {
  if (msg_box_hook) return msg_box_hook(text, title);
  fprintf(stderr, "%s: %s", title, text);
  size_t n = 0;
  while (text[n]) ++n;
  if (n == 0 || text[n - 1] != '\n') fputc('\n', stderr);
  return 1;
}
