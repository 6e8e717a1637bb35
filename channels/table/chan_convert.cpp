/*
 * Converts arrays of channel elements between five numeric types, and combines a caller's array
 * into channel members in place, through two tables of function pointers indexed by type code.
 * Each entry reads its input through memcpy so no alignment is needed, and first checks for the
 * unscaled case (scale 1, offset 0). That case uses exact integer or byte moves. Any other scale
 * or offset computes source × scale + offset in double and narrows the result into the destination
 * type. The accessor functions at the end check a code's range before it indexes the tables.
 */
#include "channels/table/chan_convert.h"
#include "support/util/real_to_int.h"

#include <cstring>
#include <type_traits>

namespace {

// Member data is packed, so elements are moved as bytes.
template <typename T>
T load(const unsigned char* p) {
  T v;
  memcpy(&v, p, sizeof v);
  return v;
}
template <typename T>
void store(unsigned char* p, T v) {
  memcpy(p, &v, sizeof v);
}

// Integers keep their low-order bits (modulo 2^N, as C++20 defines the
// narrowing), floats round to nearest.
template <typename D>
D from_double(double v) {
  // Integer destinations go through a 64-bit integer first, so the final cast narrows an integer
  // and keeps its low bits. For example, 300.9 is truncated to 300, which becomes 44 in 8 bits.
  if constexpr (std::is_floating_point_v<D>) {
    return static_cast<D>(v);
  } else {
    return static_cast<D>(real_to_int64_or_indefinite(v));
  }
}

template <typename S, typename D>
D plain_convert(S v) {
  // Only the unscaled path uses this. Integer-to-integer conversions never pass through double,
  // and float-to-integer conversions take the same 64-bit route as from_double.
  if constexpr (std::is_integral_v<S> && std::is_integral_v<D>) {
    return static_cast<D>(v);  // sign extension or the low bytes
  } else if constexpr (std::is_integral_v<D>) {
    return static_cast<D>(real_to_int64_or_indefinite(static_cast<double>(v)));
  } else {
    return static_cast<D>(v);
  }
}

// The unscaled path is chosen only when scale is exactly 1 and offset exactly 0. Any other pair
// goes through double, even for one type to itself: int -5 with offset 1 gives -4.
template <typename S, typename D>
void convert(const void* source, void* destination, int32_t count, float scale, float offset) {
  if (count < 1) return;
  const auto* s = static_cast<const unsigned char*>(source);
  auto* d = static_cast<unsigned char*>(destination);
  // An offset of -0.0f compares equal to 0.0f, so it also takes the unscaled path.
  if (scale == 1.0f && offset == 0.0f) {
    if constexpr (std::is_same_v<S, D>) {
      // Bytes as they are (NaN payloads too); callers may hand in
      // overlapping ranges of one channel.
      memmove(d, s, static_cast<size_t>(count) * sizeof(S));
    } else {
      for (int32_t i = 0; i < count; ++i, s += sizeof(S), d += sizeof(D)) {
        store<D>(d, plain_convert<S, D>(load<S>(s)));
      }
    }
    return;
  }
  const double k = scale, o = offset;
  // Same-type calls land here too whenever they are scaled, so they are computed rather than
  // copied byte for byte.
  for (int32_t i = 0; i < count; ++i, s += sizeof(S), d += sizeof(D)) {
    store<D>(d, from_double<D>(static_cast<double>(load<S>(s)) * k + o));
  }
}

// Any Op other than ADD, SUB or MUL falls through to division. Only the four operator codes
// instantiate this template.
template <int Op>
double combine(double a, double b) {
  if constexpr (Op == KX_CHAN_ADD) return a + b;
  if constexpr (Op == KX_CHAN_SUB) return a - b;
  if constexpr (Op == KX_CHAN_MUL) return a * b;
  return a / b;
}

// The unscaled operation in the member's own type: integers wrap to their
// width (done in 64 bits, where no step can overflow), floats compute in
// double and round back.
template <typename T, int Op>
bool combine_plain(T a, T b, T* result) {
  if constexpr (std::is_integral_v<T>) {
    const int64_t x = a, y = b;
    int64_t r;
    if constexpr (Op == KX_CHAN_ADD) r = x + y;
    if constexpr (Op == KX_CHAN_SUB) r = x - y;
    // For example, 300 × 300 = 90000 fits in 64 bits, and in 16 bits it becomes 90000 − 65536 =
    // 24464.
    if constexpr (Op == KX_CHAN_MUL) r = x * y;
    if constexpr (Op == KX_CHAN_DIV) {
      if (y == 0) return false;  // the element is left as it was
      r = x / y;                 // the smallest int over -1 wraps back to itself
    }
    *result = static_cast<T>(r);
  } else {
    *result = static_cast<T>(combine<Op>(static_cast<double>(a), static_cast<double>(b)));
  }
  return true;
}

// The destination is the member: it is both the first operand and the result, and the source is
// the second operand, so SUB stores member − source.
template <typename T, int Op>
void apply(const void* source, void* destination, int32_t count, float scale, float offset) {
  if (count < 1) return;
  const auto* s = static_cast<const unsigned char*>(source);
  auto* d = static_cast<unsigned char*>(destination);
  if (scale == 1.0f && offset == 0.0f) {
    for (int32_t i = 0; i < count; ++i, s += sizeof(T), d += sizeof(T)) {
      T r;
      if (combine_plain<T, Op>(load<T>(d), load<T>(s), &r)) store<T>(d, r);
    }
    return;
  }
  const double k = scale, o = offset;
  for (int32_t i = 0; i < count; ++i, s += sizeof(T), d += sizeof(T)) {
    // The source is scaled first, then combined with the member, all in double, and the result is
    // narrowed once. For a short, 10 + (3 × 2 + 0.5) = 16.5 becomes 16. The zero-divisor check of
    // combine_plain does not apply on this path.
    const double value = static_cast<double>(load<T>(s)) * k + o;
    store<T>(d, from_double<T>(combine<Op>(static_cast<double>(load<T>(d)), value)));
  }
}

}  // namespace

using i8 = int8_t;
using i16 = int16_t;
using i32 = int32_t;

// Rows are source types and columns are destination types, both in type-code order 0..4. Each
// entry's position is its only link to the codes, so the order must match the enum.
const KX_chan_convert_fn KX_chan_converters[KX_CHAN_TYPE_COUNT][KX_CHAN_TYPE_COUNT] = {
    {convert<i8, i8>, convert<i8, i16>, convert<i8, i32>, convert<i8, float>, convert<i8, double>},
    {convert<i16, i8>, convert<i16, i16>, convert<i16, i32>, convert<i16, float>,
     convert<i16, double>},
    {convert<i32, i8>, convert<i32, i16>, convert<i32, i32>, convert<i32, float>,
     convert<i32, double>},
    {convert<float, i8>, convert<float, i16>, convert<float, i32>, convert<float, float>,
     convert<float, double>},
    {convert<double, i8>, convert<double, i16>, convert<double, i32>, convert<double, float>,
     convert<double, double>},
};

// The column is the operator code. Column 0 (ASSIGN) and column 5 hold null, so a caller must test
// the pointer before calling it.
const KX_chan_convert_fn KX_chan_operators[KX_CHAN_TYPE_COUNT][KX_CHAN_OP_SLOTS] = {
    {nullptr, apply<i8, KX_CHAN_ADD>, apply<i8, KX_CHAN_SUB>, apply<i8, KX_CHAN_MUL>,
     apply<i8, KX_CHAN_DIV>, nullptr},
    {nullptr, apply<i16, KX_CHAN_ADD>, apply<i16, KX_CHAN_SUB>, apply<i16, KX_CHAN_MUL>,
     apply<i16, KX_CHAN_DIV>, nullptr},
    {nullptr, apply<i32, KX_CHAN_ADD>, apply<i32, KX_CHAN_SUB>, apply<i32, KX_CHAN_MUL>,
     apply<i32, KX_CHAN_DIV>, nullptr},
    {nullptr, apply<float, KX_CHAN_ADD>, apply<float, KX_CHAN_SUB>, apply<float, KX_CHAN_MUL>,
     apply<float, KX_CHAN_DIV>, nullptr},
    {nullptr, apply<double, KX_CHAN_ADD>, apply<double, KX_CHAN_SUB>, apply<double, KX_CHAN_MUL>,
     apply<double, KX_CHAN_DIV>, nullptr},
};

int32_t KX_chan_type_size(int32_t type) {
  // Indexed by type code, in the same order as the tables.
  static constexpr int32_t sizes[KX_CHAN_TYPE_COUNT] = {1, 2, 4, 4, 8};
  return KX_chan_type_valid(type) ? sizes[type] : -1;
}

KX_chan_convert_fn KX_chan_converter(int32_t source_type, int32_t destination_type) {
  if (!KX_chan_type_valid(source_type) || !KX_chan_type_valid(destination_type)) return nullptr;
  return KX_chan_converters[source_type][destination_type];
}

KX_chan_convert_fn KX_chan_operator(int32_t member_type, int32_t op) {
  // Codes 0 and 5 pass this range check but still yield null, because those columns are empty.
  if (!KX_chan_type_valid(member_type) || op < 0 || op >= KX_CHAN_OP_SLOTS) return nullptr;
  return KX_chan_operators[member_type][op];
}
