// Reals turned into integers without undefined behaviour, whatever they
// hold: values come from channels, peers and the user's expressions.
#pragma once

#include <cmath>
#include <cstdint>

// Truncation toward zero. A value with no 64-bit integer (NaN, infinities,
// out of range) gives INT64_MIN, what the processor's own conversion gives.
inline int64_t real_to_int64_or_indefinite(double v) {
  if (!(v > -9223372036854775808.0 && v < 9223372036854775808.0)) return INT64_MIN;
  return static_cast<int64_t>(v);
}

// Truncation toward zero held to the 32-bit range; NaN gives 0.
inline int32_t real_to_int32_saturated(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Truncation toward zero into *out when the value has a 32-bit integer;
// false for NaN, infinities and values outside the range, which a reader
// of outside data refuses.
inline bool real_to_int32_checked(double v, int32_t* out) {
  if (!(v > -2147483649.0 && v < 2147483648.0)) return false;
  *out = static_cast<int32_t>(v);
  return true;
}
