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
  for (size_t bytes; count < n && (bytes = char_bytes(src, &state)) != 0; ++count) {
    memcpy(dst, src, bytes);
    dst += bytes;
    src += bytes;
  }
  *dst = '\0';
  return count;
}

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
    if (count == n) break;
  }
  return count;
}

bool str_split_assignment(char* text, char** name, char** value) {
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

std::string str_escape_controls(const char* text, size_t max_bytes) {
  std::string out;
  if (!text) return out;
  static const char digits[] = "0123456789abcdef";
  for (size_t i = 0; i < max_bytes && text[i]; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '\n': out += "\\n"; continue;
      case '\t': out += "\\t"; continue;
      case '\r': out += "\\r"; continue;
      default: break;
    }
    if (c < 0x20 || c >= 0x7f) {
      out += "\\x";
      out += digits[c >> 4];
      out += digits[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}
