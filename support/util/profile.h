// Profile files of sections and keys ("KIVO.INI"):
//
//   ; a comment
//   [Section]
//   key=value
//
// Section and key names are compared without regard to case; names and
// values lose the blanks around them, and a value in double quotes loses the
// quotes. Lines before the first section, lines without '=' and comments are
// passed over; of two equal keys in one section the first counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

struct profile_key_less {
  bool operator()(const std::string& a, const std::string& b) const;
};

struct profile_file {
  // section -> key -> value
  std::map<std::string, std::map<std::string, std::string, profile_key_less>, profile_key_less> sections;
};

// Reads the text of a profile; any bytes give some profile.
profile_file profile_parse(const char* text, size_t size);
// Reads the file; false (profile empty) when it cannot be opened. Only a
// regular file of bounded size is read; anything else is reported as
// kx_open_start_file says.
bool profile_read(const char* path, profile_file* out);

// The value of the key, at most size - 1 bytes of it (cut), or the default
// when the section or key is missing. The length copied.
size_t profile_get_string(const profile_file& profile, const char* section, const char* key, const char* fallback,
                          char* out, size_t size);
// The value's leading decimal integer (sign allowed), clamped to int32; the
// default when the key is missing, 0 when the value holds no number.
int32_t profile_get_int(const profile_file& profile, const char* section, const char* key, int32_t fallback);
