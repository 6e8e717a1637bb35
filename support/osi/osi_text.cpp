// The user, the machine, the clock and a few text helpers.
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/os/os.h"
#include "support/osi/osi.h"

namespace {

// Kept after a later failed lookup, so the last name found is still returned.
char user_name[256];
bool user_name_known = false;
char joined_words[260];
char decimal[16];

}  // namespace

// Returns static storage that the next successful call overwrites; null only when no lookup has
// ever succeeded.
const char* osi_get_user_name() {
  char name[sizeof user_name];
  if (os_user_name(name, sizeof name)) {
    memcpy(user_name, name, sizeof name);
    user_name_known = true;
  }
  return user_name_known ? user_name : nullptr;
}

int osi_gethostname(char* buf, size_t length) {
  if (buf == nullptr || length == 0) return -1;
  if (gethostname(buf, length) != 0) return -1;
  buf[length - 1] = '\0';  // a cut name is not terminated by gethostname
  return 0;
}

const char* osi_system_type() { return "linux"; }

int osi_gettimeofday(osi_timeval* tv) {
  timeval now;
  gettimeofday(&now, nullptr);
  tv->tv_sec = now.tv_sec;
  // Rounds the microseconds down to whole milliseconds: 123456 becomes 123000.
  tv->tv_usec = static_cast<int32_t>(now.tv_usec / 1000 * 1000);
  return 1;
}

// One static buffer serves every call, so the result stays valid only until the next call.
const char* osi_itoa(int value) {
  snprintf(decimal, sizeof decimal, "%d", value);
  return decimal;
}

int osi_strcasecmp(const char* a, const char* b) {
  // Folds only ASCII A to Z; the result is the difference of the first differing folded bytes, so
  // "Ab" against "aC" gives 'b' - 'c' = -1.
  auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
  for (;; ++a, ++b) {
    const int ca = fold(static_cast<unsigned char>(*a));
    const int cb = fold(static_cast<unsigned char>(*b));
    if (ca != cb || ca == 0) return ca - cb;
  }
}

// Joins a null-terminated list of words with single blanks into static storage of at most 259
// characters, cutting the word that overflows and dropping the rest.
const char* osi_join_words(const char* first, ...) {
  size_t used = 0;
  joined_words[0] = '\0';
  va_list args;
  va_start(args, first);
  bool lead = true;
  for (const char* word = first; word != nullptr; word = va_arg(args, const char*), lead = false) {
    const size_t room = sizeof joined_words - 1 - used;
    const size_t blank = lead ? 0 : 1;
    if (room < blank) break;
    if (blank) joined_words[used++] = ' ';
    const size_t n = std::min(strlen(word), room - blank);
    memcpy(joined_words + used, word, n);
    used += n;
    if (n < strlen(word)) break;
  }
  va_end(args);
  joined_words[used] = '\0';
  return joined_words;
}
