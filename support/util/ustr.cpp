/*
 * Converts between strings of 16-bit units ended by a zero unit and a text of seven-character
 * groups, "0x", four hexadecimal digits and a blank. font_unicode_to_text writes groups, with a
 * LEAD group first and a "0x0000" group last unless raw, and font_text_to_unicode reads them back.
 */
#include "support/util/ustr.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int GROUP = 7;  // "0x" four digits and a blank
constexpr uint16_t LEAD = 0xFEFF;

uint16_t unit_at(const void* string, int32_t i) {
  uint16_t unit;
  // memcpy reads each unit without needing the bytes to be 2-byte aligned.
  memcpy(&unit, static_cast<const uint8_t*>(string) + 2 * i, 2);
  return unit;
}

}  // namespace

bool font_is_unicode_string(const void* bytes) {
  auto* b = static_cast<const uint8_t*>(bytes);
  // The second byte is looked at only when the first is not the end.
  if (!b || b[0] == 0 || b[1] == 0) return false;
  return b[0] == 0xFF && b[1] == 0xFE;
}

bool font_is_unicode_text(const char* text) { return text && strncmp(text, "0xfeff ", GROUP) == 0; }

int32_t font_unicode_string_size(const void* string) {
  if (!font_is_unicode_string(string)) return 0;
  int32_t units = 0;
  while (unit_at(string, units) != 0) units++;
  // The zero unit is counted too: three units before it give 8 bytes.
  return 2 * units + 2;
}

char* font_unicode_to_text(const uint16_t* units, int32_t n, bool raw) {
  if (n < 0 || (n > 0 && !units)) return nullptr;
  // Not raw adds the LEAD group and the "0x0000" group: n = 1 gives 3 groups, or 21 characters and
  // a terminator.
  int32_t groups = raw ? n : n + 2;
  auto* text = static_cast<char*>(malloc(size_t(GROUP) * groups + 1));
  if (!text) return nullptr;
  char* at = text;
  if (!raw) at += snprintf(at, GROUP + 1, "0x%x ", LEAD);
  for (int32_t i = 0; i < n; i++) at += snprintf(at, GROUP + 1, "0x%4.4x ", units[i]);
  if (!raw) at += snprintf(at, GROUP + 1, "0x%s ", "0000");
  text[GROUP * groups] = '\0';
  return text;
}

uint16_t* font_text_to_unicode(const char* text) {
  if (!text || !*text) return nullptr;
  size_t length = strlen(text);
  if (length % GROUP != 0) return nullptr;
  size_t n = length / GROUP;
  auto* units = static_cast<uint16_t*>(malloc(2 * n));
  if (!units) return nullptr;
  for (size_t i = 0; i < n; i++) {
    char group[GROUP];
    // Copies the six characters before the blank. The result holds strlen / 7 units and no
    // terminator.
    memcpy(group, text + GROUP * i, GROUP - 1);
    group[GROUP - 1] = '\0';
    unsigned value = 0;  // a group that is not hexadecimal gives 0
    if (sscanf(group, "%x", &value) != 1) value = 0;
    units[i] = uint16_t(value);
  }
  return units;
}
