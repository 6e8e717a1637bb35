/*
 * Matches a font name against the first word of a text, and makes local-time stamps in seconds. A
 * repeated second is made distinct by subtracting rand().
 */
#include "graphics/fnt/font_text.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>

bool font_name_matches(const char* name, const char* text) {
  if (!name || !text) return false;
  size_t run = 0;
  while (isgraph(static_cast<unsigned char>(text[run]))) run++;
  // run + 1 also compares the character that ends the word. With "courier bold", the space meets
  // the NUL of "courier" and the match fails, while "courier " and "courier x" both match.
  return strncmp(name, text, run + 1) == 0;
}

int32_t font_time_stamp() {
  // Shared by every caller in the process; it holds the raw stamp, not the adjusted result.
  static int32_t previous = 0;
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  // Each year since 1999 counts 365 days, and both the day of the year and the day of the month
  // are added.
  int32_t stamp = (local.tm_year - 99) * 31536000 + local.tm_yday * 86400 + local.tm_mday * 86400 +
                  local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  // Only a repeat of the previous raw stamp subtracts rand(), so a third call in the same second
  // subtracts a fresh value again.
  int32_t result = stamp == previous ? stamp - rand() : stamp;
  previous = stamp;
  return result;
}
