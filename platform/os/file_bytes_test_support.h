// For tests: what a file holds, read or written whole, as the tests of
// every file format make and compare it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/os/byte_order.h"

namespace os_test {

// The bytes of a file, as bytes or as a string; none when it cannot be read.
template <typename Bytes = std::vector<uint8_t>>
Bytes file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Makes a file of exactly the bytes; false when it cannot be written whole.
inline bool write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && ok;
}

// The little-endian 32-bit word at a byte of them.
inline uint32_t le32(const std::vector<uint8_t>& b, size_t at) { return get_le32(&b[at]); }

}  // namespace os_test
