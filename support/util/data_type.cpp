/*
 * Converts typed values between the ten codes of a table indexed by code, where each row gives a
 * name and a byte size. The public converter first checks the source code, then sends any raw code
 * on either side to a byte copy that reverses 2- and 4-byte integers. Otherwise it rejects a bad
 * destination code or operation and picks a path by where floats appear: doubles if either side is
 * a float, and wrapping 32-bit integer arithmetic if neither is, narrowed to the destination's
 * width on store. The array and search functions loop over it, stepping each pointer by its own
 * type's size.
 */
#include "support/util/data_type.h"
#include "support/util/real_to_int.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

struct type_row {
  const char* name;
  int size;
};

// Row order must match the code enum: code k reads row k, and raw code k shares its size with
// plain code k - DT_VC, which convert_raw relies on.
constexpr type_row type_table[] = {
    {"C", 1}, {"S", 2}, {"L", 4}, {"F", 4}, {"D", 8},
    {"VC", 1}, {"VS", 2}, {"VL", 4}, {"VF", 4}, {"VD", 8},
};
constexpr int type_count = sizeof type_table / sizeof type_table[0];

bool valid(int code) { return code >= 0 && code < type_count; }
bool is_raw(int code) { return code >= DT_VC && code <= DT_VD; }
bool is_float(int code) { return code == DT_F || code == DT_D; }

// Values are read and written as bytes: member data is packed, so no
// alignment can be assumed.
template <typename T>
T load(const void* p) {
  T v;
  memcpy(&v, p, sizeof v);
  return v;
}
template <typename T>
void store(void* p, T v) {
  memcpy(p, &v, sizeof v);
}

// Only called with integer codes; any code other than C and S reads four bytes, which is how L is
// handled.
int32_t load_int(int code, const void* p) {
  switch (code) {
    case DT_C: return load<int8_t>(p);
    case DT_S: return load<int16_t>(p);
    default: return load<int32_t>(p);
  }
}

double load_float(int code, const void* p) {
  return code == DT_F ? static_cast<double>(load<float>(p)) : load<double>(p);
}

// Keeps the low bytes that fit, as a narrowing store does.
void store_int(int code, void* p, int64_t v) {
  switch (code) {
    // For example 300 (0x12C) into C keeps 0x2C = 44, and 200 keeps 0xC8, which reads back as -56.
    case DT_C: store(p, static_cast<int8_t>(static_cast<uint8_t>(v))); break;
    case DT_S: store(p, static_cast<int16_t>(static_cast<uint16_t>(v))); break;
    default: store(p, static_cast<int32_t>(static_cast<uint32_t>(v))); break;
  }
}

int32_t combine_int(int32_t a, int32_t b, int op, bool* ok) {
  // Arithmetic runs on unsigned copies so that overflow wraps instead of being undefined: 65536 *
  // 65536 gives 0.
  const auto ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
  switch (op) {
    case DT_ADD: return static_cast<int32_t>(ua + ub);
    case DT_SUB: return static_cast<int32_t>(ua - ub);
    case DT_MUL: return static_cast<int32_t>(ua * ub);
    default:
      // Integer division by zero leaves the destination unchanged.
      if (b == 0) {
        *ok = false;
        // The caller sees ok false and skips the store, so the destination keeps its value: 9
        // divided by 0 stays 9.
        return a;
      }
      // INT32_MIN / -1 would overflow, which is undefined, so the wrapped result INT32_MIN is
      // returned directly.
      if (a == INT32_MIN && b == -1) return INT32_MIN;
      return a / b;
  }
}

double combine_float(double a, double b, int op) {
  switch (op) {
    case DT_ADD: return a + b;
    case DT_SUB: return a - b;
    case DT_MUL: return a * b;
    // Division by zero follows IEEE doubles: 1 / 0 gives infinity and 0 / 0 gives NaN.
    default: return a / b;
  }
}

void convert_raw(int src_code, const void* src, void* dst) {
  // Size and byte order come from the source alone and the destination code is never read, so the
  // destination must have room for the source's width, up to 8 bytes.
  const int plain = is_raw(src_code) ? src_code - DT_VC : src_code;
  const int size = type_table[plain].size;
  unsigned char bytes[8];
  memcpy(bytes, src, static_cast<size_t>(size));
  // Only S and L are reversed; C, F and D bytes pass unchanged, so {1,2,3,4} as VL becomes
  // {4,3,2,1} but as VF stays as it is.
  if (plain == DT_S || plain == DT_L) {
    for (int i = 0; i < size / 2; ++i) {
      const unsigned char t = bytes[i];
      bytes[i] = bytes[size - 1 - i];
      bytes[size - 1 - i] = t;
    }
  }
  memcpy(dst, bytes, static_cast<size_t>(size));
}

}  // namespace

int data_type_size(int code) { return valid(code) ? type_table[code].size : -1; }

const char* data_type_name(int code) { return valid(code) ? type_table[code].name : nullptr; }

int data_type_code(const char* name) {
  if (!name) return -1;
  for (int code = 0; code < type_count; ++code) {
    if (strcmp(type_table[code].name, name) == 0) return code;
  }
  return -1;
}

void data_type_convert(int src_code, const void* src, int dst_code, void* dst, int op) {
  if (!valid(src_code)) return;
  // Raw codes on either side bypass the operation and destination checks, so a raw source is
  // copied even with destination code 42 and op 9.
  if (is_raw(src_code) || is_raw(dst_code)) {
    convert_raw(src_code, src, dst);
    return;
  }
  if (!valid(dst_code) || op < DT_ASSIGN || op > DT_DIV) return;

  if (is_float(dst_code)) {
    double v = is_float(src_code) ? load_float(src_code, src) : load_int(src_code, src);
    // The destination's current value is the left operand: DIV with a float destination of 7 and a
    // source of 2 stores 3.5.
    if (op != DT_ASSIGN) v = combine_float(load_float(dst_code, dst), v, op);
    if (dst_code == DT_D) {
      store(dst, v);
    } else if (op == DT_ASSIGN && src_code == DT_F) {
      memcpy(dst, src, sizeof(float));  // the bits as they are, NaN payloads included
    } else {
      store(dst, static_cast<float>(v));
    }
    return;
  }

  if (is_float(src_code)) {
    double v = load_float(src_code, src);
    // The combination runs in double and only its result becomes an integer, so an L destination
    // of 7 divided by 0.5 gives 14.
    if (op != DT_ASSIGN) v = combine_float(load_int(dst_code, dst), v, op);
    store_int(dst_code, dst, real_to_int64_or_indefinite(v));
    return;
  }

  int32_t v = load_int(src_code, src);
  // All three integer widths are widened to 32 bits, combined with wrapping, then narrowed, so C
  // 100 ADD C 100 gives 200 and stores -56.
  if (op != DT_ASSIGN) {
    bool ok = true;
    v = combine_int(load_int(dst_code, dst), v, op, &ok);
    if (!ok) return;
  }
  store_int(dst_code, dst, v);
}

int data_type_convert_array(int src_code, const void* src, int src_count, int dst_code, void* dst,
                            int dst_count, int op) {
  // A destination code outside the table has no element size to step by.
  if (!valid(src_code) || !valid(dst_code)) return 0;
  // A negative count never enters the loop, and 0 is returned.
  const int count = src_count < dst_count ? src_count : dst_count;
  const auto* s = static_cast<const unsigned char*>(src);
  auto* d = static_cast<unsigned char*>(dst);
  for (int i = 0; i < count; ++i) {
    data_type_convert(src_code, s, dst_code, d, op);
    s += type_table[src_code].size;
    d += type_table[dst_code].size;
  }
  return count > 0 ? count : 0;
}

int data_type_combine_arrays(int a_code, const void* a, int a_count, int b_code, const void* b,
                             int b_count, int result_code, void* result, int result_count, int op) {
  if (!valid(a_code) || !valid(b_code) || !valid(result_code)) return 0;
  int count = a_count < b_count ? a_count : b_count;
  if (result_count < count) count = result_count;
  const auto* pa = static_cast<const unsigned char*>(a);
  const auto* pb = static_cast<const unsigned char*>(b);
  auto* r = static_cast<unsigned char*>(result);
  for (int i = 0; i < count; ++i) {
    // The result is first assigned a's element, then combined with b's in place, so the arithmetic
    // happens in the result's type: float 1.5 into L becomes 1 before multiplying by 2.
    data_type_convert(a_code, pa, result_code, r, DT_ASSIGN);
    data_type_convert(b_code, pb, result_code, r, op);
    pa += type_table[a_code].size;
    pb += type_table[b_code].size;
    r += type_table[result_code].size;
  }
  return count > 0 ? count : 0;
}

const void* data_type_find_value(int value_code, const void* value, int array_code,
                                 const void* array, int count) {
  if (!valid(value_code) || !valid(array_code)) return nullptr;
  const auto* element = static_cast<const unsigned char*>(array);
  // Each element is converted into a zeroed 8-byte buffer and only the value type's bytes are
  // compared, so floats that are equal but differ in bits, such as +0 and -0, do not match.
  const auto size = static_cast<size_t>(type_table[value_code].size);
  for (int i = 0; i < count; ++i) {
    unsigned char temp[8] = {};
    data_type_convert(array_code, element, value_code, temp, DT_ASSIGN);
    if (memcmp(temp, value, size) == 0) return element;
    element += type_table[array_code].size;
  }
  return nullptr;
}

const char* error_context_text(const char* first, const char* second) {
  // One static buffer serves every call and every thread, and the next call overwrites it.
  // snprintf cuts the text at 255 characters plus the terminator.
  static char text[256];
  if (first && second) {
    snprintf(text, sizeof text, "%s:%s", first, second);
  } else {
    snprintf(text, sizeof text, "%s", first ? first : second ? second : "");
  }
  return text;
}
