#include "support/util/name_hash.h"

#include <cstdint>

int KX_name_hash(const char* name) { return KX_name_hash_n(name, SIZE_MAX); }

int KX_name_hash_n(const char* name, size_t length) {
  static constexpr int shift[4] = {0, 21, 14, 7};
  uint32_t sum = 0;
  if (!name) return 0;
  for (size_t k = 0; k < length && name[k] != '\0'; ++k) {
    // Characters count as signed bytes, so those of 128 and above subtract.
    const auto c = static_cast<int32_t>(static_cast<signed char>(name[k]));
    sum += static_cast<uint32_t>(c) << shift[k & 3];
  }
  return static_cast<int>((sum * 0xAD75D821u) >> 26);
}
