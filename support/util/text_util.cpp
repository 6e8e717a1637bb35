/*
 * Counts and copies characters of the current LC_CTYPE locale by stepping with mbrlen, maps case
 * and splits words in place with strtok_r, and builds new texts in a std::string that heap_copy
 * returns as a mem_alloc block. str_needs_escape and str_append_escaped share printable_bytes, so
 * the first reports exactly the texts the second would change.
 */
#include "support/util/text_util.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "support/util/mem.h"

namespace {

// Length in bytes of the character at text; 0 at the end or at an invalid
// or incomplete sequence.
size_t char_bytes(const char* text, std::mbstate_t* state) {
  if (*text == '\0') return 0;
  const size_t n = std::mbrlen(text, MB_CUR_MAX, state);
  // Both -1 (invalid) and -2 (incomplete) end the walk, so callers stop at the first bad sequence
  // and never skip past it.
  return (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) ? 0 : n;
}

char* heap_copy(const std::string& s) {
  auto* out = static_cast<char*>(mem_alloc(s.size() + 1));
  if (out) memcpy(out, s.c_str(), s.size() + 1);
  return out;
}

}  // namespace

size_t mb_strlen(const char* text) {
  if (!text) return 0;
  std::mbstate_t state{};
  size_t count = 0;
  for (size_t n; (n = char_bytes(text, &state)) != 0; text += n) ++count;
  return count;
}

size_t mb_strncpy(char* dst, const char* src, size_t n) {
  if (!dst || !src) return 0;
  std::mbstate_t state{};
  size_t count = 0;
  // The count is tested first, so nothing is read once n characters are copied. A bad sequence
  // also ends the copy: "ab\xff" "cd" gives "ab" and 2. The terminator is written even when n is
  // 0.
  for (size_t bytes; count < n && (bytes = char_bytes(src, &state)) != 0; ++count) {
    memcpy(dst, src, bytes);
    dst += bytes;
    src += bytes;
  }
  *dst = '\0';
  return count;
}

// An invalid byte also makes the counts differ, because mb_strlen stops there, so "ab\xff" counts
// as multibyte.
bool mb_has_multibyte(const char* text) { return text && strlen(text) != mb_strlen(text); }

void str_map_chars(char* text, int (*map)(int)) {
  if (!text || !map) return;
  for (; *text; ++text) *text = static_cast<char>(map(static_cast<unsigned char>(*text)));
}

void str_to_lower(char* text) { str_map_chars(text, [](int c) { return std::tolower(c); }); }
void str_to_upper(char* text) { str_map_chars(text, [](int c) { return std::toupper(c); }); }

int str_hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int str_split_words(char* text, char** words, int n, const char* separators) {
  if (!words || n < 1) return 0;
  for (int i = 0; i < n; ++i) words[i] = nullptr;
  if (!text || !separators) return 0;
  int count = 0;
  char* save = nullptr;
  for (char* w = strtok_r(text, separators, &save); w; w = strtok_r(nullptr, separators, &save)) {
    words[count++] = w;
    // Stops at n, so words is never written past its slots; the rest of text is left unsplit.
    if (count == n) break;
  }
  return count;
}

bool str_split_assignment(char* text, char** name, char** value) {
  // '=' is also a separator, so "key=value extra" gives key and value and drops extra, while "="
  // or "novalue =" leave a word missing and give false.
  if (!text || !name || !value || !strchr(text, '=')) return false;
  char* save = nullptr;
  *name = strtok_r(text, " =\t", &save);
  *value = *name ? strtok_r(nullptr, " =\t", &save) : nullptr;
  return *name && *value;
}

char* str_split_long_words(const char* text, int width) {
  if (!text || width < 20) return nullptr;
  const auto w = static_cast<size_t>(width);
  std::string out;
  const char* p = text;
  for (;;) {
    p += strspn(p, " \t");
    if (!*p) break;
    size_t length = strcspn(p, " \t");
    if (!out.empty()) out += ' ';
    // Paths break after a backslash, with a blank to let a line wrap there.
    while (length > w) {
      size_t cut = w;
      bool at_backslash = false;
      // Looks back from the width for the last backslash. With width 20,
      // "C:\program\data\channels\x.cha" (30 bytes) has one at index 15, so 16 bytes go out with a
      // blank and the remaining 14 fit. Without a backslash the cut falls at the width and no
      // blank is added.
      for (size_t i = w; i-- > 0;) {
        if (p[i] == '\\') {
          cut = i + 1;
          at_backslash = true;
          break;
        }
      }
      out.append(p, cut);
      if (at_backslash) out += ' ';
      p += cut;
      length -= cut;
    }
    out.append(p, length);
    p += length;
  }
  return heap_copy(out);
}

char* str_wrap_lines(char* text, int width) {
  if (!text) return nullptr;
  const long w = width;
  std::string out;
  long running = 0;
  char* save = nullptr;
  char* word = strtok_r(text, " ,\t\n", &save);
  while (word) {
    char* next = strtok_r(nullptr, " ,\t\n", &save);
    const long length = static_cast<long>(strlen(word));
    if (length > w) {
      if (running > 0) out += '\n';
      out += word;
      if (next) out += '\n';
      running = 0;
    } else {
      // running counts each placed word and its blank. With width 6, "aa bb,cc\tdd ee" gives aa 3,
      // bb 6, cc (6+2) a new line at 2, dd 5, and ee (5+2) wraps again: "aa bb \ncc dd \nee ".
      if (running + length > w) {
        out += '\n';
        running = length;
      } else {
        running += length + 1;
      }
      out += word;
      out += ' ';
    }
    word = next;
  }
  return heap_copy(out);
}

namespace {

bool continuation(unsigned char c) { return (c & 0xc0) == 0x80; }

// Bytes of the printable character at text: 1 for printable ASCII, 2 to 4 for
// a well-formed UTF-8 character other than a C1 control; 0 for a byte that is
// shown as an escape.
size_t printable_bytes(const unsigned char* text, size_t left) {
  const unsigned char c = text[0];
  if (c >= 0x20 && c < 0x7f) return 1;
  // The second byte's range rules out overlong forms, surrogates and code
  // points past U+10FFFF.
  unsigned char low = 0x80, high = 0xbf;
  size_t length = 0;
  if (c >= 0xc2 && c <= 0xdf) {
    length = 2;
    if (c == 0xc2) low = 0xa0;  // U+0080 to U+009F are the C1 controls
  } else if (c >= 0xe0 && c <= 0xef) {
    length = 3;
    if (c == 0xe0) low = 0xa0;
    if (c == 0xed) high = 0x9f;
  } else if (c >= 0xf0 && c <= 0xf4) {
    length = 4;
    if (c == 0xf0) low = 0x90;
    if (c == 0xf4) high = 0x8f;
  }
  // low and high lie within 0x80 to 0xBF, so this also proves the second byte is a continuation.
  // left < length rejects a sequence cut off by the length, such as "\xe2\x9c" at the end.
  if (length == 0 || left < length || text[1] < low || text[1] > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (!continuation(text[i])) return 0;
  }
  return length;
}

}  // namespace

bool str_needs_escape(const char* text, size_t length) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  for (size_t i = 0; i < length;) {
    const size_t n = printable_bytes(bytes + i, length - i);
    if (n == 0) return true;
    i += n;
  }
  return false;
}

void str_append_escaped(std::string& out, const char* text, size_t length) {
  static const char digits[] = "0123456789abcdef";
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  for (size_t i = 0; i < length;) {
    const size_t n = printable_bytes(bytes + i, length - i);
    if (n > 0) {
      out.append(text + i, n);
      i += n;
      continue;
    }
    // Only the first byte of a rejected sequence is escaped; scanning resumes at the next byte, so
    // each leftover continuation byte is escaped on its own.
    const unsigned char c = bytes[i++];
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\x";
        out += digits[c >> 4];
        out += digits[c & 15];
    }
  }
}

std::string str_escape_controls(const char* text, size_t max_bytes) {
  std::string out;
  if (text) str_append_escaped(out, text, strnlen(text, max_bytes));
  return out;
}
