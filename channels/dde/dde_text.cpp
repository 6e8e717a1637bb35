/*
 * Parses item texts into a member name, up to three indices and an element count, formats arrays
 * of channel member values as tab-separated text, and reads such text back into typed arrays. The
 * three entry points share no state; read_number serves only the item parser, for both the indices
 * and the count. Element types are the KX_CHAN_ codes, and each value is copied with memcpy at its
 * type's stride, so the arrays need no particular alignment.
 */
#include "channels/dde/dde_text.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "channels/table/chan_convert.h"

namespace {

// A decimal number at p, up to the end; false when there is none or it
// passes int32.
bool read_number(const char*& p, int32_t* value) {
  // No sign is accepted, so "rpm[-1]" fails here; p moves only past the digits it reads.
  if (*p < '0' || *p > '9') return false;
  int64_t v = 0;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + (*p++ - '0');
    // Checked after every digit, so v never exceeds INT32_MAX * 10 + 9 and the int64 cannot
    // overflow; "99999999999" is refused at its tenth digit.
    if (v > INT32_MAX) return false;
  }
  *value = static_cast<int32_t>(v);
  return true;
}

}  // namespace

bool dcdde_parse_item(const char* text, dcdde_item* item) {
  if (!text || !item || *text == '[') return false;
  *item = dcdde_item{};
  const char* p = text;
  size_t n = 0;
  while (*p && *p != '[' && *p != ':') {
    // n + 1 keeps the last byte for the terminator: 59 characters fit, the 60th is refused.
    if (n + 1 >= DCDDE_NAME_SIZE) return false;
    item->member[n++] = *p++;
  }
  if (n == 0) return false;
  item->dimensions = 0;
  while (*p == '[') {
    if (item->dimensions == 3) return false;
    ++p;
    // Each index needs digits and then ']': "rpm[2" stops at the 0 and "rpm[x]" at the x.
    if (!read_number(p, &item->indices[item->dimensions]) || *p != ']') return false;
    ++p;
    ++item->dimensions;
  }
  if (item->dimensions == 0) item->dimensions = 1;
  item->count = 1;
  if (*p == ':') {
    ++p;
    // A ':' with no digits after it, or a count of 0, is refused.
    if (!read_number(p, &item->count) || item->count < 1) return false;
  }
  // Anything left over, such as "rpm[1]x" or "rpm:3x", refuses the whole item.
  return *p == '\0';
}

bool dcdde_format_values(const void* values, int32_t count, int32_t type, std::string* out) {
  if (!out) return false;
  // Cleared first, so the early false returns below leave out empty.
  out->clear();
  if (!values || count < 0) return false;
  if (type == KX_CHAN_CHAR) {
    // A char member's count bytes go in raw, then a 0 that is part of the string: 2 bytes give a
    // size of 3.
    out->assign(static_cast<const char*>(values), static_cast<size_t>(count));
    out->push_back('\0');
    return true;
  }
  const auto* bytes = static_cast<const unsigned char*>(values);
  // Eight bytes over the allowance: snprintf cuts a longer result but still returns its full
  // length, which the check below refuses.
  char text[DCDDE_VALUE_ROOM + 8];
  for (int32_t i = 0; i < count; ++i) {
    int n = 0;
    switch (type) {
      case KX_CHAN_SHORT: {
        int16_t v;
        memcpy(&v, bytes + 2 * i, sizeof v);
        n = snprintf(text, sizeof text, "%d", v);
        break;
      }
      case KX_CHAN_INT: {
        int32_t v;
        memcpy(&v, bytes + 4 * i, sizeof v);
        n = snprintf(text, sizeof text, "%ld", static_cast<long>(v));
        break;
      }
      case KX_CHAN_FLOAT: {
        float v;
        memcpy(&v, bytes + 4 * i, sizeof v);
        n = snprintf(text, sizeof text, "%f", static_cast<double>(v));
        break;
      }
      case KX_CHAN_DOUBLE: {
        double v;
        memcpy(&v, bytes + 8 * i, sizeof v);
        n = snprintf(text, sizeof text, "%lf", v);
        break;
      }
      default:
        return false;
    }
    // An element over DCDDE_VALUE_ROOM fails the whole call rather than being cut; "%lf" of 1e300
    // takes over 300 bytes.
    if (n < 0 || static_cast<size_t>(n) > DCDDE_VALUE_ROOM) {
      out->clear();
      return false;
    }
    if (i > 0) out->push_back('\t');
    out->append(text, static_cast<size_t>(n));
  }
  return true;
}

int32_t dcdde_read_values(const char* text, size_t size, int32_t type, void* out, int32_t max) {
  if (!text || !out || max <= 0) return 0;
  // strnlen keeps the copy within size bytes when the text has no 0.
  const std::string all(text, strnlen(text, size));
  auto* bytes = static_cast<unsigned char*>(out);
  int32_t stored = 0;
  size_t at = 0;
  // at may equal the size after a trailing tab; that empty field does not convert and ends the
  // loop, as an empty text does.
  while (stored < max && at <= all.size()) {
    const size_t tab = all.find('\t', at);
    const std::string field = all.substr(at, tab == std::string::npos ? std::string::npos : tab - at);
    const char* start = field.c_str();
    char* end = nullptr;
    errno = 0;
    if (type == KX_CHAN_FLOAT || type == KX_CHAN_DOUBLE) {
      const double v = strtod(start, &end);
      // end == start means no number at the front of the field; strtod and strtoll skip leading
      // spaces, and characters after the number are ignored.
      if (end == start) break;
      if (type == KX_CHAN_FLOAT) {
        const auto f = static_cast<float>(v);
        memcpy(bytes + 4 * stored, &f, sizeof f);
      } else {
        memcpy(bytes + 8 * stored, &v, sizeof v);
      }
    } else {
      const long long v = strtoll(start, &end, 10);
      if (end == start) break;
      // Narrow members keep the low-order bytes, as a scan into a wider
      // number and a store of its low part does.
      const auto wide = static_cast<uint64_t>(v);
      switch (type) {
        case KX_CHAN_CHAR:
          // The low byte only: 321 stores 65.
          bytes[stored] = static_cast<unsigned char>(wide);
          break;
        case KX_CHAN_SHORT: {
          // 65537 stores 1, and -2 stores 0xFFFE, which reads back as -2.
          const auto s = static_cast<uint16_t>(wide);
          memcpy(bytes + 2 * stored, &s, sizeof s);
          break;
        }
        case KX_CHAN_INT: {
          // An int clamps instead: 99999999999 stores INT32_MAX.
          const int32_t i = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
          memcpy(bytes + 4 * stored, &i, sizeof i);
          break;
        }
        default:
          // An unknown type converts the field but stores nothing, so the count stays 0.
          return stored;
      }
    }
    ++stored;
    if (tab == std::string::npos) break;
    at = tab + 1;
  }
  return stored;
}
