// Fields of files and wire messages, read and written a byte at a time in
// the order the format states, so that the result is the same whatever the
// machine's own order and whatever the alignment of the bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

inline uint16_t get_le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

inline uint32_t get_le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

inline uint16_t get_be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

inline uint32_t get_be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

inline void put_le16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

inline void put_le32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline void put_be16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

inline void put_be32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

inline void append_le16(std::vector<uint8_t>& out, uint16_t v) {
  uint8_t b[2];
  put_le16(b, v);
  for (uint8_t byte : b) out.push_back(byte);
}

inline void append_le32(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t b[4];
  put_le32(b, v);
  for (uint8_t byte : b) out.push_back(byte);
}

inline void append_be32(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t b[4];
  put_be32(b, v);
  for (uint8_t byte : b) out.push_back(byte);
}

// Writes the field to the file; false when it could not be written whole.
inline bool fwrite_le16(FILE* f, uint16_t v) {
  uint8_t b[2];
  put_le16(b, v);
  return fwrite(b, 1, 2, f) == 2;
}

inline bool fwrite_le32(FILE* f, uint32_t v) {
  uint8_t b[4];
  put_le32(b, v);
  return fwrite(b, 1, 4, f) == 4;
}
