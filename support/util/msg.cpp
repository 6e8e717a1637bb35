#include "support/util/msg.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string_view>
#include <type_traits>

#include "support/util/msg_box.h"
#include "support/util/msg_format.h"
#include "support/util/text_util.h"

msg_fatal_fn msg_fatal_hook = msg_default_fatal;
msg_print_fn msg_error_hook = msg_default_error;
msg_print_fn msg_trace_hook = msg_default_trace;

namespace {

int runtime_language = 1;
int support_language = 1;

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

// One conversion of a format: its text from '%' to its letter, and what
// printf takes for it.
struct conversion {
  char text[32];
  bool star_width = false;
  bool star_precision = false;
  char length[3] = "";
  char letter = 0;
};

// Reads the conversion that starts at percent and returns the byte after
// it, or null for what printf does not know (which is then printed as text).
const char* read_conversion(const char* percent, conversion& c) {
  const char* p = percent + 1;
  while (*p && strchr("-+ #0'", *p)) ++p;
  if (*p == '*') {
    c.star_width = true;
    ++p;
  } else {
    while (*p >= '0' && *p <= '9') ++p;
  }
  if (*p == '.') {
    if (*++p == '*') {
      c.star_precision = true;
      ++p;
    } else {
      while (*p >= '0' && *p <= '9') ++p;
    }
  }
  const char* length = p;
  while (*p && strchr("hlLjztq", *p)) ++p;
  const size_t length_bytes = size_t(p - length);
  if (length_bytes > 2 || !*p || !strchr("diouxXcCseEfFgGaApnmS", *p)) return nullptr;
  const size_t bytes = size_t(p + 1 - percent);
  if (bytes >= sizeof c.text) return nullptr;
  memcpy(c.length, length, length_bytes);
  memcpy(c.text, percent, bytes);
  c.text[bytes] = '\0';
  c.letter = *p;
  // The error's text is taken when the message starts, as a text.
  if (c.letter == 'm') c.text[bytes - 1] = 's';
  return p + 1;
}

// Appends one value formatted by the conversion, with the widths and
// precisions that stars took from the arguments.
template <typename Value>
void append_value(std::string& out, const conversion& c, int width, int precision, Value value) {
  const size_t at = out.size();
  auto put = [&](char* into, size_t room) {
    if (c.star_width && c.star_precision) return snprintf(into, room, c.text, width, precision, value);
    if (c.star_width) return snprintf(into, room, c.text, width, value);
    if (c.star_precision) return snprintf(into, room, c.text, precision, value);
    return snprintf(into, room, c.text, value);
  };
  char small[64];
  const int n = put(small, sizeof small);
  if (n <= 0) return;
  if (size_t(n) < sizeof small) {
    out.append(small, size_t(n));
    return;
  }
  out.resize(at + size_t(n) + 1);
  put(out.data() + at, size_t(n) + 1);
  out.resize(at + size_t(n));
}

// The integer types of a conversion's lengths, signed or not.
template <bool Signed>
struct integers {
  using plain = std::conditional_t<Signed, int, unsigned>;
  using l = std::conditional_t<Signed, long, unsigned long>;
  using ll = std::conditional_t<Signed, long long, unsigned long long>;
  using j = std::conditional_t<Signed, intmax_t, uintmax_t>;
  using z = std::conditional_t<Signed, ptrdiff_t, size_t>;
};

// An integer of the conversion's length.
template <bool Signed>
void append_integer(std::string& out, const conversion& c, int width, int precision, va_list* list) {
  using type = integers<Signed>;
  const std::string_view length = c.length;
  auto put = [&](auto value) { append_value(out, c, width, precision, value); };
  if (length == "l") return put(va_arg(*list, typename type::l));
  if (length == "ll" || length == "q") return put(va_arg(*list, typename type::ll));
  if (length == "j") return put(va_arg(*list, typename type::j));
  if (length == "z" || length == "t") return put(va_arg(*list, typename type::z));
  put(va_arg(*list, typename type::plain));
}

// A conversion's value, taken from the arguments as printf takes it.
void append_conversion(std::string& out, const conversion& c, va_list* list, int saved_errno) {
  const int width = c.star_width ? va_arg(*list, int) : 0;
  const int precision = c.star_precision ? va_arg(*list, int) : 0;
  const std::string_view length = c.length;
  switch (c.letter) {
    case 'd':
    case 'i': return append_integer<true>(out, c, width, precision, list);
    case 'o':
    case 'u':
    case 'x':
    case 'X': return append_integer<false>(out, c, width, precision, list);
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
      if (length == "L") return append_value(out, c, width, precision, va_arg(*list, long double));
      return append_value(out, c, width, precision, va_arg(*list, double));
    case 'p': return append_value(out, c, width, precision, va_arg(*list, void*));
    case 'c': return append_value(out, c, width, precision, length == "l" ? va_arg(*list, wint_t) : va_arg(*list, int));
    case 'C': return append_value(out, c, width, precision, va_arg(*list, wint_t));
    case 's':
      if (length == "l") return append_value(out, c, width, precision, va_arg(*list, const wchar_t*));
      return append_value(out, c, width, precision, va_arg(*list, const char*));
    case 'S': return append_value(out, c, width, precision, va_arg(*list, const wchar_t*));
    case 'm': return append_value(out, c, width, precision, strerror(saved_errno));
    case 'n': (void)va_arg(*list, void*); return;  // a count the message never needs
    default: return;
  }
}

// A box shows at most this much of a message.
constexpr size_t box_text_max = 4095;

int show_in_box(const char* format, va_list args) {
  std::string text = format ? msg_vformat(format, args) : std::string();
  if (text.size() > box_text_max) text.resize(box_text_max);
  return msg_box_show(text.c_str(), "KIVO");
}

}  // namespace

std::string msg_vformat(const char* format, va_list args) {
  const int saved_errno = errno;
  std::string out;
  if (!format) return out;
  va_list list;
  va_copy(list, args);
  for (const char* p = format; *p;) {
    const char* percent = strchr(p, '%');
    if (!percent) {
      out.append(p);
      break;
    }
    out.append(p, size_t(percent - p));
    if (percent[1] == '%') {
      out += '%';
      p = percent + 2;
      continue;
    }
    conversion c;
    const char* next = read_conversion(percent, c);
    if (!next) {
      out += '%';
      p = percent + 1;
      continue;
    }
    const size_t at = out.size();
    append_conversion(out, c, &list, saved_errno);
    // Only texts and characters bring bytes of their own.
    if (strchr("scCSm", c.letter) && str_needs_escape(out.data() + at, out.size() - at)) {
      const bool ends_text = *next == '\0' && out.back() == '\n';
      const std::string brought = out.substr(at, out.size() - at - (ends_text ? 1 : 0));
      out.resize(at);
      str_append_escaped(out, brought.data(), brought.size());
      if (ends_text) out += '\n';
    }
    p = next;
  }
  va_end(list);
  return out;
}

std::string msg_format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = msg_vformat(format, args);
  va_end(args);
  return text;
}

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
