// A routine's public function, derived from its row. Written as
//
//   void Drive_Dial(const char* frame, const char* dial, float value) {
//     return AR_CALL(Drive_Dial, frame, dial, value);
//   }
//
// it packs its parameters the way the row of the same name reads them and
// hands them to the dispatcher. Its parameter and result types are checked
// against the row while it compiles, and its declaration in the routine's
// header against the definition when the program links, so the header, the
// function and the row cannot disagree.
#pragma once

#include <bit>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "actions/core/ar_rows.h"
#include "actions/core/dispatch.h"

template <typename T, typename... U>
inline constexpr bool ar_one_of = (std::is_same_v<T, U> || ...);

// Whether a parameter of type T carries an argument of type t.
template <typename T>
constexpr bool ar_carries(ar_type t) {
  switch (t) {
    case ar_type::text: return ar_one_of<T, const char*>;
    case ar_type::i32: return ar_one_of<T, int32_t, uint32_t>;
    case ar_type::i16: return ar_one_of<T, int16_t, uint16_t>;
    case ar_type::u8: return ar_one_of<T, uint8_t>;
    case ar_type::f32: return ar_one_of<T, float>;
    case ar_type::f64: return ar_one_of<T, double>;
    case ar_type::i32_array: return ar_one_of<T, const int32_t*>;
    case ar_type::i16_array: return ar_one_of<T, const int16_t*, const uint16_t*>;
    case ar_type::f32_array: return ar_one_of<T, const float*>;
    // Data of any element type: another argument counts its elements.
    case ar_type::bytes: return std::is_pointer_v<T>;
    case ar_type::out_text: return ar_one_of<T, char*>;
    case ar_type::out_i32: return ar_one_of<T, int32_t*>;
    case ar_type::out_i16: return ar_one_of<T, int16_t*>;
    case ar_type::out_u8: return ar_one_of<T, uint8_t*>;
    case ar_type::out_f32: return ar_one_of<T, float*>;
    case ar_type::out_f64: return ar_one_of<T, double*>;
    case ar_type::indices: return ar_one_of<T, const ar_indices*>;
    case ar_type::none: break;
  }
  return false;
}

// Whether a function returning R gives back a result of kind r.
template <typename R>
constexpr bool ar_answers(ar_result r) {
  switch (r) {
    case ar_result::none: return std::is_void_v<R>;
    case ar_result::i32: return ar_one_of<R, int32_t, int16_t>;
    case ar_result::text: return ar_one_of<R, const char*>;
    case ar_result::f32: return ar_one_of<R, float>;
    case ar_result::address: return ar_one_of<R, void*>;
  }
  return false;
}

template <typename T>
ar_value ar_pack(T v) {
  ar_value a{};
  if constexpr (std::is_same_v<T, const char*>) {
    a.text = v;
  } else if constexpr (std::is_integral_v<T>) {
    a.i = static_cast<int32_t>(v);
  } else if constexpr (std::is_same_v<T, float>) {
    a.f = v;
  } else if constexpr (std::is_same_v<T, double>) {
    a.d = v;
  } else if constexpr (std::is_const_v<std::remove_pointer_t<T>>) {
    a.data = v;
  } else {
    a.out = v;
  }
  return a;
}

template <ar_id Id, typename Function>
struct ar_wrapper;

template <ar_id Id, typename R, typename... P>
struct ar_wrapper<Id, R(P...)> {
  static constexpr const ar_row& row = ar_rows::table[Id];

  template <size_t... I>
  static constexpr bool carried(std::index_sequence<I...>) {
    return (ar_carries<P>(row.args[I].type) && ...);
  }
  static_assert(sizeof...(P) == ar_arg_count(row), "the function's parameters are not its row's arguments");
  static_assert(carried(std::index_sequence_for<P...>{}), "a parameter's type is not its row's argument's type");
  static_assert(ar_answers<R>(row.result), "the function's result is not its row's result");

  static R call(P... p) {
    // One more than the arguments, so that a routine without any has an array too.
    ar_value a[sizeof...(P) + 1] = {ar_pack(p)...};
    intptr_t r = KX_call_ar(Id, a);
    if constexpr (std::is_void_v<R>) {
      (void)r;
    } else if constexpr (std::is_same_v<R, const char*>) {
      return ar_text_result(r);
    } else if constexpr (std::is_same_v<R, float>) {
      return std::bit_cast<float>(static_cast<uint32_t>(r));
    } else if constexpr (std::is_pointer_v<R>) {
      return reinterpret_cast<R>(r);
    } else {
      return static_cast<R>(r);
    }
  }
};

// The call of routine's row with the function's parameters, checked against
// the row; the function must be declared under the row's name.
#define AR_CALL(routine, ...) ar_wrapper<AR_##routine, decltype(routine)>::call(__VA_ARGS__)
