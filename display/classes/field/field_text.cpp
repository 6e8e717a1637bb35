// The text of Input and Output Fields: numbers formatted to the field's
// picture, texts fitted to its width, laid out over its template or tested
// against it, 16-bit texts placed by byte, and the trimming, clearing and
// matching that the action routines use. Every text stays within the
// field's width + 1 bytes.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "display/model/class_record.h"
#include "display/input/event_generator.h"
#include "display/classes/field/field_private.h"
#include "display/model/field_edit_record.h"
#include "display/classes/field/field.h"
#include "display/classes/instrument.h"
#include "display/model/lookup.h"
#include "display/update/redraw.h"
#include "support/util/ustr.h"
#include "graphics/gil/gil.h"
#include "kernel/events/events.h"
#include "support/util/msg.h"

namespace {

// Fallback used by KX_field_validate_text for an item without a validator of its own; while it is
// null, every such item is accepted. It is set through KX_set_field_validate_fct.
uint8_t (*global_validator)(field_object* field, field_item* item) = nullptr;

bool is_signed(int32_t t) { return t == KX_ITEM_SIGNED || t == KX_ITEM_SIGNED_DECIMAL; }
bool is_decimal(int32_t t) { return t == KX_ITEM_UNSIGNED_DECIMAL || t == KX_ITEM_SIGNED_DECIMAL; }
bool is_boxed(int32_t j) { return j == KX_JUSTIFY_BOX_RIGHT || j == KX_JUSTIFY_BOX_CENTRE; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_sign(char c) { return c == '+' || c == '-'; }

int32_t picture_length(const field_item* i) { return i->picture ? static_cast<int32_t>(strlen(i->picture)) : 0; }

// Picture characters before its '.' (all of them without one), and after it.
int32_t integer_places(const field_item* i) {
  // For example, picture "999.99" gives 3 integer places and 2 decimal places, and "9999" gives 4
  // and 0; a null picture gives 0 and 0.
  const char* dot = i->picture ? strchr(i->picture, '.') : nullptr;
  return dot ? static_cast<int32_t>(dot - i->picture) : picture_length(i);
}
int32_t decimal_places(const field_item* i) {
  const char* dot = i->picture ? strchr(i->picture, '.') : nullptr;
  return dot ? static_cast<int32_t>(strlen(dot + 1)) : 0;
}

std::string print(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The first vsnprintf only measures the output on a null buffer and consumes ap, so a va_copy is
// kept for the second pass that writes into a string of exactly that size. A negative count from a
// failed format yields an empty string.
std::string print(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  va_list again;
  va_copy(again, ap);
  const int n = vsnprintf(nullptr, 0, format, ap);
  va_end(ap);
  std::string s(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  // The size + 1 lets vsnprintf put its terminating null into the string's own terminator slot.
  if (n > 0) vsnprintf(s.data(), s.size() + 1, format, again);
  va_end(again);
  return s;
}

// What the format buffer says, kept apart so that no text built at run time
// is ever handed to printf as a format.
struct field_format {
  bool left;  // '-'
  bool zero;  // '0'
  int32_t width;
  int32_t decimals;
};

field_format format_of(const field_object* f) {
  const field_desc* d = KX_field_desc(f);
  const field_item* i = KX_field_first_item(f);
  const int32_t j = KX_field_justification(f);
  const bool zero = d->zero_fill != 0;
  // Zero fill wins over any justification, and left alignment holds only without it, for left or
  // boxed justification. The width is the first item's width, and decimals come from its picture
  // for decimal types only.
  return {!zero && (j == KX_JUSTIFY_LEFT || is_boxed(j)), zero, i->width, is_decimal(i->type) ? decimal_places(i) : 0};
}

std::string format_long(const field_format& m, long long v) {
  if (m.left) return print("%-*lld", m.width, v);
  if (m.zero) return print("%0*lld", m.width, v);
  return print("%*lld", m.width, v);
}

std::string format_double(const field_format& m, double v) {
  if (m.left) return print("%-*.*f", m.width, m.decimals, v);
  if (m.zero) return print("%0*.*f", m.width, m.decimals, v);
  return print("%*.*f", m.width, m.decimals, v);
}

// A zero fill pads texts with blanks, as the C library does.
std::string format_text(const field_format& m, const std::string& s) {
  return m.left ? print("%-*s", m.width, s.c_str()) : print("%*s", m.width, s.c_str());
}

std::string without_blanks(const char* text) {
  std::string s;
  for (const char* c = text; *c; ++c) {
    if (*c != ' ') s += *c;
  }
  return s;
}

// The text in the middle of at least the field's width of blanks.
std::string centred(const field_object* f, const std::string& s) {
  // For width 8 and "123", the result is 2 blanks, "123" and 3 blanks. A text longer than the
  // width comes back whole, and the caller cuts it.
  const size_t length = std::max<size_t>(static_cast<size_t>(KX_field_width(f)), s.size());
  std::string out(length, ' ');
  out.replace((length - s.size()) / 2, s.size(), s);
  return out;
}

std::string centre_number(const field_object* f, double v) {
  const int32_t t = KX_field_first_type(f);
  // Integer types are truncated through KX_trunc_long and printed with no padding, so the centring
  // alone places them.
  return centred(f, is_decimal(t) ? print("%.*f", decimal_places(KX_field_first_item(f)), v)
                                  : print("%lld", static_cast<long long>(KX_trunc_long(v))));
}

// Blanks go, for a free-text field only the leading ones.
std::string centre_text(const field_object* f, const char* text) {
  if (KX_field_first_type(f) != KX_ITEM_TEXT) return centred(f, without_blanks(text));
  while (*text == ' ') ++text;
  return centred(f, text);
}

// A text longer than the width is cut at the width. A shorter one is padded to the width, at the
// left end only for left justification and right-aligned for every other justification: width 5
// and "ab" give "ab   " or "   ab".
std::string fit_text(const field_object* f, const char* text) {
  const int32_t w = KX_field_width(f);
  if (static_cast<int32_t>(strlen(text)) > w) return std::string(text, static_cast<size_t>(w));
  return KX_field_justification(f) == KX_JUSTIFY_LEFT ? print("%-*s", w, text) : print("%*s", w, text);
}

bool literals_editable(const field_object* f) {
  const dialog_record* r = f->dialog.record;
  // Without a dialog record or input style this is false, so such an Input Field shows its
  // literals.
  return r && r->input_style && r->input_style->literals_editable;
}

// Literal items show their pictures in an Input Field whose literals the
// user cannot edit.
bool shows_literals(const field_object* f) {
  return f->cls->class_code == KX_CLASS_INPUT_FIELD && !literals_editable(f);
}

// Each literal item's picture goes at the item's offset, at most the item's width of characters,
// and any column outside 0 to w - 1 is skipped.
void put_literals(const field_object* f, char* out, int32_t w) {
  for (const field_item* i = KX_field_first_item(f); i; i = i->next) {
    if (i->type != KX_ITEM_LITERAL || !i->picture) continue;
    const int32_t n = std::min(picture_length(i), static_cast<int32_t>(i->width));
    for (int32_t k = 0; k < n; ++k) {
      if (i->offset + k >= 0 && i->offset + k < w) out[i->offset + k] = i->picture[k];
    }
  }
}

// Bytes of the whole characters that fit in at most max bytes.
int32_t whole_chars(const char* s, int32_t max) {
  // mblen follows the current locale. A byte it cannot read counts as one character. The loop
  // stops before a character that would cross max: with max 3 and a two-byte character starting at
  // byte 2, the result is 2.
  int32_t n = 0;
  while (n < max && s[n]) {
    int step = mblen(s + n, static_cast<size_t>(max - n));
    if (step <= 0) step = 1;
    if (n + step > max) break;
    n += step;
  }
  return n;
}

// Writes into the width-sized result only.
struct text_writer {
  std::string& out;
  int32_t at;
  void put(char c) {
    if (at >= 0 && at < static_cast<int32_t>(out.size())) out[static_cast<size_t>(at)] = c;
    ++at;
  }
  void fill(char c, int32_t n) {
    for (int32_t k = 0; k < n; ++k) put(c);
  }
  void copy(const char* s, int32_t n) {
    for (int32_t k = 0; k < n; ++k) put(s[k]);
  }
};

std::string compacted(const field_object* f, const char* text) {
  // Every other first type loses all its blanks before the layout, so "1 2" fills a digit item as
  // "12".
  return KX_field_first_type(f) == KX_ITEM_TEXT ? std::string(text) : without_blanks(text);
}

// The text laid out over the template: each item takes its part in turn.
std::string merged_text(const field_object* f, const char* text) {
  const field_desc* d = KX_field_desc(f);
  const int32_t w = KX_field_width(f);
  const int32_t j = KX_field_justification(f);
  const bool one = d->item_count == 1;
  const std::string c = compacted(f, text);
  const auto total = static_cast<int32_t>(c.size());
  std::string out(static_cast<size_t>(w), ' ');
  // An empty entry in an Input Field whose literals cannot be edited shows only the literals over
  // blanks.
  if (c.empty() && shows_literals(f)) {
    put_literals(f, out.data(), w);
    return out;
  }
  // pos runs through the compacted text for all the items, so each item starts where the one
  // before it stopped.
  size_t pos = 0;
  auto at_end = [&] { return pos >= c.size(); };
  for (const field_item* i = KX_field_first_item(f); i; i = i->next) {
    const int32_t iw = i->width;
    text_writer put{out, i->offset};
    if (KX_field_type_is_numeric(i->type)) {
      const int32_t initial_room = iw + (is_signed(i->type) ? 1 : 0);
      // A signed item has one more column than its width for the sign. Leading blanks use up room
      // first, then an optional sign, then digits and, for decimal types, at most one '.'.
      int32_t room = initial_room;
      while (!at_end() && c[pos] == ' ' && room > 0) ++pos, --room;
      char sign = 0;
      if (is_signed(i->type) && !at_end() && is_sign(c[pos]) && room > 0) sign = c[pos++], --room;
      const size_t start = pos;
      bool dot = false;
      while (!at_end() && room > 0 && (is_digit(c[pos]) || (is_decimal(i->type) && c[pos] == '.' && !dot))) {
        dot = dot || c[pos] == '.';
        ++pos, --room;
      }
      const auto n = static_cast<int32_t>(pos - start);
      const int32_t s = sign ? 1 : 0;
      const char pad = d->zero_fill ? '0' : ' ';
      int32_t before = 0, after = 0;
      // With one unsigned item of width 6 and the text "12", centring gives (6 - 2) / 2 = 2 blanks
      // before. Left justification pads after the digits instead. Columns not written stay blank
      // from the start.
      if (j == KX_JUSTIFY_RIGHT) {
        before = iw - n - s;
      } else if (!d->zero_fill && j == KX_JUSTIFY_CENTRE) {
        if (one) {
          before = (initial_room - total) / 2 - (i->type == KX_ITEM_SIGNED && total % 2 ? 1 : 0);
        } else {
          before = iw - n - s;
        }
      } else if (!d->zero_fill) {
        after = iw - n - s;
      } else if (is_decimal(i->type)) {
        const char* given_dot = static_cast<const char*>(memchr(c.data() + start, '.', static_cast<size_t>(n)));
        before = integer_places(i) - (given_dot ? static_cast<int32_t>(given_dot - (c.data() + start)) : 0);
      } else {
        before = iw - n - s;
      }
      before = std::max(before, 0);
      after = std::max(after, 0);
      // With zero fill the sign leads the zeros, as in "-007"; otherwise the blanks come first, as
      // in "  -7".
      if (d->zero_fill) {
        if (sign) put.put(sign);
        put.fill(pad, before);
      } else {
        put.fill(pad, before);
        if (sign) put.put(sign);
      }
      put.copy(c.data() + start, n);
      // A boxed field ends with the first item's own text, with no trailing padding and no later
      // items.
      if (is_boxed(j)) {
        out.resize(static_cast<size_t>(std::clamp(put.at, 0, w)));
        return out;
      }
      put.fill(pad, after);
      while (!at_end() && c[pos] == ' ' && room > 0) ++pos, --room;
    } else {
      // A non-numeric item takes as many whole characters as fit in its width from what is left.
      const int32_t left = total - static_cast<int32_t>(pos);
      const int32_t n = whole_chars(c.data() + pos, std::min(iw, left));
      int32_t before = 0;
      if (j == KX_JUSTIFY_RIGHT) {
        before = iw - n;
      } else if (j == KX_JUSTIFY_CENTRE) {
        // A lone centred item is centred on the whole compacted text; with several items, a
        // centred item is right-aligned.
        before = one ? (iw - total) / 2 : iw - n;
      }
      put.fill(' ', std::max(before, 0));
      put.copy(c.data() + pos, n);
      pos += static_cast<size_t>(n);
      if (is_boxed(j)) {
        out.resize(static_cast<size_t>(std::clamp(put.at, 0, w)));
        return out;
      }
    }
  }
  return out;
}

// Copies a text into the field, cut to its width.
void store_text(field_object* f, const std::string& s) {
  // The text buffer holds width + 1 bytes, so at most width bytes are copied before the
  // terminator.
  const int32_t w = KX_field_width(f);
  const size_t n = std::min(s.size(), static_cast<size_t>(w));
  memcpy(f->text, s.data(), n);
  f->text[n] = '\0';
}

// A text that is wide (16-bit) or in its hexadecimal form.
bool is_wide(const char* text) { return font_is_unicode_string(text) || font_is_unicode_text(text); }

}  // namespace

int32_t KX_field_width(const field_object* f) {
  const field_desc* d = KX_field_desc(f);
  // A missing descriptor or a width below 1 gives 0.
  return d && d->width > 0 ? d->width : 0;
}

int32_t KX_field_justification(const field_object* f) {
  // Without a dialog record the field is left-justified.
  return f->dialog.record ? f->dialog.record->justification : KX_JUSTIFY_LEFT;
}

const field_item* KX_field_first_item(const field_object* f) {
  const field_desc* d = KX_field_desc(f);
  // Null when there is no descriptor or no item.
  return d && d->item_count > 0 ? d->items : nullptr;
}

int32_t KX_field_first_type(const field_object* f) {
  const field_item* i = KX_field_first_item(f);
  return i ? i->type : 0;
}

bool KX_field_is_wide(const field_object* f) {
  // Whether a field is wide depends only on its descriptor's initial text.
  const field_desc* d = KX_field_desc(f);
  return d && d->initial_text && is_wide(d->initial_text);
}

void KX_field_build_format(field_object* f) {
  // Writes a printf format into the field's format buffer. A left-justified signed decimal of
  // width 6 and picture "-99.99" gives "%-6.2f", and a right-justified unsigned item of width 5
  // without zero fill gives "%5ld".
  if (!f->format || !KX_field_desc(f)) return;
  const field_format m = format_of(f);
  const int32_t t = KX_field_first_type(f);
  const char* conversion = t == KX_ITEM_UNSIGNED || t == KX_ITEM_SIGNED ? "ld" : is_decimal(t) ? "f" : "s";
  const std::string places = is_decimal(t) ? print(".%ld", static_cast<long>(m.decimals)) : "";
  snprintf(f->format, KX_FIELD_FORMAT_SIZE, "%%%s%s%ld%s%s", m.left ? "-" : "", m.zero ? "0" : "",
           static_cast<long>(m.width), places.c_str(), conversion);
}

void KX_field_place_initial_text(field_object* f) {
  const field_desc* d = KX_field_desc(f);
  const field_item* item = KX_field_first_item(f);
  const char* text = d->initial_text;
  // Only the first item's columns are filled, pre-set to '0' with zero fill or blanks otherwise.
  const int32_t w = std::min<int32_t>(item->width, KX_field_width(f));
  const int32_t j = KX_field_justification(f);
  if (!text || !*text || w <= 0) {
    f->text[0] = '\0';
    return;
  }
  const auto length = static_cast<int32_t>(strlen(text));
  char* b = f->text;
  memset(b, d->zero_fill ? '0' : ' ', static_cast<size_t>(w));
  int32_t end = w;
  // Left and boxed fields drop the leading blanks and copy from column 0; a boxed text ends right
  // after what was copied.
  if (!d->zero_fill && j != KX_JUSTIFY_RIGHT && j != KX_JUSTIFY_CENTRE) {
    const char* t = text;
    while (*t == ' ') ++t;
    const auto n = std::min(static_cast<int32_t>(strlen(t)), w);
    memcpy(b, t, static_cast<size_t>(n));
    if (is_boxed(j)) end = n;
  } else if (!d->zero_fill && j == KX_JUSTIFY_CENTRE) {
    const int32_t n = std::min(length, w);
    memcpy(b + std::max((w - length) / 2, 0), text, static_cast<size_t>(n));
  } else {
    int32_t to = w - 1;
    // Right-justified and zero-filled texts are copied from their end backwards until a blank, so
    // only the last word is placed: "12" in width 5 becomes "   12".
    for (int32_t from = length - 1; from >= 0 && to >= 0 && text[from] != ' '; --from, --to) b[to] = text[from];
    if (d->zero_fill) {
      // The sign leads the zeros.
      for (int32_t k = 0; k < w; ++k) {
        // Zero-filled "-12" in width 5 first reads "00-12", and the swap makes it "-0012".
        if (is_sign(b[k])) {
          std::swap(b[k], b[0]);
          break;
        }
      }
      const char* text_dot = static_cast<const char*>(memchr(b, '.', static_cast<size_t>(w)));
      const char* picture_dot = item->picture ? strchr(item->picture, '.') : nullptr;
      if (is_decimal(item->type) && text_dot && picture_dot) {
        const int32_t first = is_sign(b[0]) ? 1 : 0;
        // Moves the digits until the text's '.' stands where the picture's does. Picture "999.99"
        // and "1.5" read "0001.5", the shift is 1, and the result is "001.50".
        const auto shift = static_cast<int32_t>(text_dot - b) - static_cast<int32_t>(picture_dot - item->picture);
        if (shift > 0) {
          for (int32_t k = first; k < w; ++k) b[k] = k + shift < w ? b[k + shift] : '0';
        } else if (shift < 0) {
          for (int32_t k = w - 1; k >= first; --k) b[k] = k + shift >= first ? b[k + shift] : '0';
        }
      }
    }
  }
  // For boxed text end is the copied length, so the terminator ends the text there.
  b[end] = '\0';
}

void KX_field_number_range(const field_object* f, double* low, double* high) {
  const field_item* i = KX_field_first_item(f);
  const int32_t t = i ? i->type : 0;
  // The largest value is all nines across the width, less one column for a sign. Decimal types
  // keep the picture's '.' where it stands, skipping the picture's first character when signed.
  const int32_t n = KX_field_width(f) - (is_signed(t) ? 1 : 0);
  std::string nines;
  if (is_decimal(t)) {
    const char* p = i->picture ? i->picture : "";
    if (is_signed(t) && *p) ++p;
    const auto pl = static_cast<int32_t>(strlen(p));
    // An unsigned decimal of width 6 and picture "999.99" gives 999.99 and 0; a signed integer of
    // width 4 gives -999 and 999.
    for (int32_t k = 0; k < n; ++k) nines += k < pl && p[k] == '.' ? '.' : '9';
  } else {
    nines.assign(static_cast<size_t>(std::max(n, 0)), '9');
  }
  *high = atof(nines.c_str());
  *low = is_signed(t) ? -*high : 0;
}

void KX_field_write_number(field_object* f, float v, uint8_t integer) {
  const field_desc* d = KX_field_desc(f);
  if (!d) return;
  // The same number written again while the field still shows a number returns at once.
  // KX_field_write_string and KX_field_clear reset number_shown, so the next number is written in
  // full.
  if (f->number_shown && v == f->last_number) return;
  f->last_number = v;
  f->number_shown = 1;
  const int32_t w = KX_field_width(f);
  const int32_t t = KX_field_first_type(f);
  const int32_t j = KX_field_justification(f);
  const field_format m = format_of(f);
  long long whole = KX_trunc_long(v);
  double real = v;
  std::string s;
  switch (t) {
    case KX_ITEM_UNSIGNED:
    case KX_ITEM_SIGNED:
      // Unsigned items show the absolute value. LLONG_MIN becomes LLONG_MAX because llabs of it
      // would overflow.
      if (t == KX_ITEM_UNSIGNED) whole = whole == LLONG_MIN ? LLONG_MAX : std::llabs(whole);
      if (j == KX_JUSTIFY_CENTRE) {
        s = centre_number(f, static_cast<double>(whole));
      } else if (is_boxed(j)) {
        s = print("%d", KX_trunc_int(static_cast<double>(whole)));
      } else {
        s = format_long(m, whole);
      }
      break;
    case KX_ITEM_UNSIGNED_DECIMAL:
    case KX_ITEM_SIGNED_DECIMAL:
      if (t == KX_ITEM_UNSIGNED_DECIMAL) real = std::fabs(real);
      if (j == KX_JUSTIFY_CENTRE) {
        s = centre_number(f, real);
      } else if (is_boxed(j)) {
        s = print("%.*f", m.decimals, real);
      } else {
        s = format_double(m, real);
      }
      break;
    // The whole part is printed; without integer a '.' follows, and fraction digits fill the
    // remaining width. Width 6 and 3.25 give "3." with 4 places, then "0.2500" less its first two
    // characters, so "3.2500".
    case KX_ITEM_DIGITS:
    case KX_ITEM_TEXT:
      s = print("%lld", whole);
      if (!integer) {
        s += '.';
        const auto places = w - static_cast<int32_t>(s.size());
        if (places > 0) {
          const double fraction = std::fabs(real) - std::fabs(static_cast<double>(whole));
          const std::string digits = print("%*.*f", places + 2, places, fraction);
          s += digits.substr(std::min<size_t>(2, digits.size()));
        }
      }
      s = j == KX_JUSTIFY_CENTRE ? centre_text(f, s.c_str()) : format_text(m, s);
      break;
    default:
      break;
  }
  bool out_of_range = false;
  // The range test uses the value given, not the formatted text.
  if (KX_field_type_is_numeric(t)) {
    double low = 0, high = 0;
    KX_field_number_range(f, &low, &high);
    out_of_range = !(v >= low && v <= high);
  }
  // Too long or out of range, the text becomes the overflow character across the width. For
  // decimals, a '.' goes where the decimals begin: width 6 with 2 decimals puts it at column 3. A
  // signed decimal that is not boxed also gets a blank first column.
  if (static_cast<int32_t>(s.size()) > w || out_of_range) {
    s.assign(static_cast<size_t>(w), KX_get_field_overflow_char());
    if (is_decimal(t) && w > 0) {
      // The overflow text keeps the form of a number.
      if (t == KX_ITEM_SIGNED_DECIMAL && !is_boxed(j)) s[0] = ' ';
      const int32_t dot = j == KX_JUSTIFY_CENTRE ? w / 2 - 1 : w - m.decimals - 1;
      if (dot >= 0 && dot < w) s[static_cast<size_t>(dot)] = '.';
    }
  }
  if (static_cast<int32_t>(s.size()) > w) s.resize(static_cast<size_t>(w));
  // last_number is already updated, so an unchanged text only skips the copy and the redraw.
  if (strncmp(f->text, s.c_str(), static_cast<size_t>(w)) == 0) return;
  memcpy(f->text, s.c_str(), s.size() + 1);
  // Boxed text keeps its own shorter length.
  if (!is_boxed(j)) f->text[w] = '\0';
  KX_set_gnode_dirty(f, KX_REDRAW_ERASE);
}

void KX_field_write_string(field_object* f, const char* text) {
  const field_desc* d = KX_field_desc(f);
  if (!d || !text) return;
  const int32_t t = KX_field_first_type(f);
  const int32_t j = KX_field_justification(f);
  // A 16-bit text is placed by bytes, never laid out as characters.
  if (is_wide(text)) {
    KX_field_set_wide_text(f, text);
    f->number_shown = 0;
    KX_set_gnode_dirty(f, KX_REDRAW_ERASE);
    return;
  }
  std::string next;
  // Validation also stores each item's piece and value. A multi-item text that fails it falls
  // through to the number and text cases of the first item's type.
  if (d->item_count > 1 && KX_field_validate_text(f, text)) {
    next = merged_text(f, text);
  } else if (t == KX_ITEM_UNSIGNED || t == KX_ITEM_SIGNED) {
    // strtol stops at the first character that is not a digit, and text with no number gives 0.
    // Numbers go through KX_field_write_number, so its range, overflow and repeat rules apply.
    const long n = strtol(text, nullptr, 10);
    KX_field_write_number(f, static_cast<float>(KX_trunc_int(static_cast<double>(n))), 1);
    return;
  } else if (is_decimal(t)) {
    KX_field_write_number(f, static_cast<float>(strtod(text, nullptr)), 0);
    return;
  } else if (j == KX_JUSTIFY_CENTRE) {
    next = centre_text(f, text);
  } else if (is_boxed(j)) {
    next = text;
  } else {
    next = fit_text(f, text);
  }
  const int32_t w = KX_field_width(f);
  if (static_cast<int32_t>(next.size()) > w) next.resize(static_cast<size_t>(w));
  // When the text is unchanged, there is no store and no redraw.
  if (next == f->text) return;
  store_text(f, next);
  f->number_shown = 0;
  KX_set_gnode_dirty(f, KX_REDRAW_ERASE);
}

void KX_field_merge_text(field_object* f, const char* text) {
  if (!KX_field_desc(f) || !text) return;
  // Unlike KX_field_write_string, this neither marks the field for redraw nor clears number_shown.
  store_text(f, merged_text(f, text));
}

uint8_t KX_field_validate_text(field_object* f, const char* text) {
  if (!KX_field_desc(f) || !text) return 0;
  if (is_wide(text)) return 1;
  // Every piece of one validation lives here until the next, for the
  // validators and the matching that read them.
  static char pieces[200];
  size_t used = 0;
  size_t at = 0;
  for (field_item* i = const_cast<field_item*>(KX_field_first_item(f)); i; i = i->next) {
    const int32_t w = i->width;
    const int32_t t = i->type;
    int32_t col = 0;
    const bool keeps_blanks = t == KX_ITEM_TEXT || t == KX_ITEM_LITERAL;
    if (!keeps_blanks) {
      while (text[at] == ' ' && col < w) ++at, ++col;
    }
    // Text that ends before an item fails, so every item needs at least one character.
    if (!text[at]) return 0;
    const size_t start = at;
    // A leading blank or a sign uses the sign column. Otherwise a signed item takes one digit
    // fewer: width 4 takes "123" from "1234", but 3 digits after "-" in "-123".
    bool marked = col > 0;  // a blank or a sign came first
    auto take_while = [&](auto accept, int32_t limit) {
      while (col < limit && col < w && text[at] && accept(text[at])) ++at, ++col;
    };
    auto digits = [](char c) { return is_digit(c); };
    switch (t) {
      case KX_ITEM_UNSIGNED:
      case KX_ITEM_DIGITS:
        take_while(digits, w);
        break;
      case KX_ITEM_SIGNED:
        if (is_sign(text[at]) && col < w) ++at, ++col, marked = true;
        take_while(digits, marked ? w : w - 1);
        break;
      case KX_ITEM_UNSIGNED_DECIMAL:
      case KX_ITEM_SIGNED_DECIMAL: {
        // Integer digits are limited to the picture's integer places, one fewer for an unmarked
        // signed decimal. After a '.', up to the picture's decimal places may follow.
        int32_t places = integer_places(i);
        if (t == KX_ITEM_SIGNED_DECIMAL) {
          if (is_sign(text[at]) && col < w) ++at, ++col, marked = true;
          if (!marked) --places;
        }
        take_while(digits, places);
        if (text[at] == '.' && col < w) {
          ++at, ++col;
          take_while(digits, col + decimal_places(i));
        }
        break;
      }
      case KX_ITEM_TEXT:
      case KX_ITEM_LITERAL:
        take_while([](char c) { return isprint(static_cast<unsigned char>(c)) != 0; }, w);
        break;
      case KX_ITEM_LETTERS:
        take_while([](char c) { return isalpha(static_cast<unsigned char>(c)) != 0; }, w);
        break;
      default:
        break;
    }
    const size_t length = at - start;
    if (length == 0 || used + length + 1 > sizeof pieces) return 0;
    char* piece = pieces + used;
    memcpy(piece, text + start, length);
    piece[length] = '\0';
    used += length + 1;
    i->piece = piece;
    if (!keeps_blanks) {
      while (text[at] == ' ' && col < w) ++at, ++col;
    }
    if (t != KX_ITEM_TEXT && t != KX_ITEM_LETTERS && t != KX_ITEM_LITERAL) {
      // Numeric and digit items also keep their value, parsed by atof from the piece.
      i->value = static_cast<float>(atof(piece));
    }
    // A literal with a non-empty picture must match it exactly.
    if (t == KX_ITEM_LITERAL && i->picture && i->picture[0] && strcmp(i->picture, piece) != 0) return 0;
    // The item's own validator comes first, then the global one, else the item passes; any result
    // but 1 fails the whole text.
    const uint8_t accepted = i->validator ? i->validator(i) : global_validator ? global_validator(f, i) : 1;
    if (accepted != 1) return 0;
  }
  // Success needs the whole text used up.
  return text[at] == '\0' ? 1 : 0;
}

uint8_t KX_field_item_matches(const field_item* item, const char* pattern) {
  // Letters and literals always match, and an empty piece matches only a text item. Text compares
  // exactly. For numbers, non-digits in the pattern match anything, a leading '-' needs a negative
  // piece and a leading '+' refuses one. Piece "12.50" matches pattern "2.5".
  const int32_t t = item->type;
  if (t == KX_ITEM_LETTERS || t == KX_ITEM_LITERAL) return 1;
  const char* piece = item->piece ? item->piece : "";
  if (!*piece) return t == KX_ITEM_TEXT ? 1 : 0;
  if (!pattern) return 0;
  if (t == KX_ITEM_TEXT) return strcmp(piece, pattern) == 0 ? 1 : 0;
  if (pattern[0] == '-' && piece[0] != '-') return 0;
  if (pattern[0] == '+' && piece[0] == '-') return 0;
  // Integer parts are compared from the right, fraction parts from the left.
  auto integer_part = [&](const char* s) {
    const char* dot = is_decimal(t) ? strchr(s, '.') : nullptr;
    return std::string(s, dot ? static_cast<size_t>(dot - s) : strlen(s));
  };
  auto fraction_part = [&](const char* s) -> std::string {
    const char* dot = is_decimal(t) ? strchr(s, '.') : nullptr;
    return dot ? dot + 1 : "";
  };
  const std::string pi = integer_part(piece), qi = integer_part(pattern);
  for (size_t k = 1; k <= qi.size(); ++k) {
    const char q = qi[qi.size() - k];
    if (!is_digit(q)) continue;
    if (k > pi.size() || pi[pi.size() - k] != q) return 0;
  }
  if (!is_decimal(t)) return 1;
  const std::string pf = fraction_part(piece), qf = fraction_part(pattern);
  for (size_t k = 0; k < qf.size(); ++k) {
    if (!is_digit(qf[k])) continue;
    if (k >= pf.size() || pf[k] != qf[k]) return 0;
  }
  return 1;
}

void KX_set_field_validate_fct(uint8_t (*validator)(field_object* field, field_item* item)) {
  // Passing null restores accepting every item that has no validator.
  global_validator = validator;
}

void KX_field_clear(field_object* f) {
  if (!KX_field_desc(f)) return;
  const int32_t w = KX_field_width(f);
  // Boxed fields clear to nulls, so their text is empty; others clear to blanks.
  memset(f->text, is_boxed(KX_field_justification(f)) ? '\0' : ' ', static_cast<size_t>(w));
  f->text[w] = '\0';
  if (shows_literals(f)) {
    // An Input Field with fixed literals shows them and copies the result to recall, so the recall
    // matches the blank template.
    put_literals(f, f->text, w);
    if (f->recall) memcpy(f->recall, f->text, static_cast<size_t>(w) + 1);
  }
  f->number_shown = 0;
  KX_set_gnode_dirty(f, KX_REDRAW_ERASE);
}

void KX_field_trim_text(char* text, int32_t mode) {
  if (!text || !*text) return;
  // Right mode drops leading blanks, centre mode keeps only the first word ("  ab cd " becomes
  // "ab"), and any other mode drops trailing blanks.
  if (mode == KX_JUSTIFY_RIGHT) {
    const char* t = text;
    while (*t == ' ') ++t;
    memmove(text, t, strlen(t) + 1);
  } else if (mode == KX_JUSTIFY_CENTRE) {
    const char* t = text;
    while (*t == ' ') ++t;
    const size_t n = strcspn(t, " ");
    memmove(text, t, n);
    text[n] = '\0';
  } else {
    size_t n = strlen(text);
    while (n > 0 && text[n - 1] == ' ') --n;
    text[n] = '\0';
  }
}

float KX_field_item_value(const field_object* f, const field_item* item) {
  // The item's columns are read from the text shown, clamped to the text's length and the width.
  // Types outside the range from KX_ITEM_UNSIGNED to KX_ITEM_DIGITS give 0.
  if (!KX_field_desc(f) || !item || item->type < KX_ITEM_UNSIGNED || item->type > KX_ITEM_DIGITS) return 0;
  const int32_t w = KX_field_width(f);
  const auto length = static_cast<int32_t>(strlen(f->text));
  const int32_t from = std::clamp<int32_t>(item->offset, 0, std::min(w, length));
  const int32_t to = std::clamp<int32_t>(item->offset + item->width, from, std::min(w, length));
  return static_cast<float>(atof(std::string(f->text + from, static_cast<size_t>(to - from)).c_str()));
}

void KX_field_set_wide_text(field_object* f, const char* text) {
  if (!KX_field_desc(f) || !text) return;
  std::vector<uint16_t> units;
  if (font_is_unicode_text(text)) {
    uint16_t* converted = font_text_to_unicode(text);
    if (!converted) return;
    const size_t groups = strlen(text) / 7;
    for (size_t k = 0; k < groups && converted[k] != 0; ++k) units.push_back(converted[k]);
    free(converted);
  } else if (font_is_unicode_string(text)) {
    for (const char* p = text;; p += 2) {
      uint16_t u;
      memcpy(&u, p, 2);
      if (u == 0) break;
      units.push_back(u);
    }
  } else {
    return;
  }
  // The zero unit is counted in n, so every layout below copies the terminator too.
  units.push_back(0);
  const int32_t w = KX_field_width(f);
  const auto n = static_cast<int32_t>(2 * units.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(units.data());
  auto* b = reinterpret_cast<uint8_t*>(f->text);
  const int32_t j = KX_field_justification(f);
  b[w] = 0;
  // Fields narrower than 4 bytes are left with all bytes zero.
  if (w < 4) {
    memset(b, 0, static_cast<size_t>(w));
    return;
  }
  // A text too long for the field is cut after w - 2 bytes, and the last two bytes form a zero
  // unit.
  if (n >= w) {
    memcpy(b, bytes, static_cast<size_t>(w - 2));
    b[w - 2] = b[w - 1] = 0;
    return;
  }
  if (j != KX_JUSTIFY_RIGHT && j != KX_JUSTIFY_CENTRE) {
    memcpy(b, bytes, static_cast<size_t>(n));
    return;
  }
  // Right or centred: no-break spaces around the characters, which lie
  // between the lead unit and the terminator.
  b[0] = 0xFF;
  b[1] = 0xFE;
  for (int32_t k = 2; k + 1 < w - 2; k += 2) b[k] = 0xA0, b[k + 1] = 0x00;
  // chars leaves out the lead unit and the terminator. With width 12 and three characters, n is 10
  // and chars 6; right places them from byte 4 and centre from byte 2.
  const int32_t chars = n - 4;
  int32_t start;
  if (j == KX_JUSTIFY_RIGHT) {
    start = w - 2 - chars;
  } else {
    start = (std::max(w, n) - n) / 2;
    // The start is rounded up to even so the 16-bit units stay aligned.
    start += start % 2;
    start = std::max(start, 2);
  }
  memcpy(b + start, bytes + 2, static_cast<size_t>(chars));
  b[w - 2] = b[w - 1] = 0;
}

void KX_field_post_event(field_object* f, uint8_t valid, int32_t terminator) {
  if (!KX_field_desc(f)) return;
  const object_name_parts name = KX_event_name_parts(f);
  // Trailing blanks are cut from the field's own text in place before the text is handed on with
  // the valid flag and the terminator.
  KX_field_trim_text(f->text, KX_JUSTIFY_LEFT);
  Generate_Field(static_cast<char>(valid), name.frame, name.object, f->text, terminator);
}
