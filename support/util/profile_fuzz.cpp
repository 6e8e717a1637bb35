// Any bytes as a profile: every key read back is one the text holds, and
// lookups of any name answer.
#include <cstdlib>
#include <cstring>

#include "support/util/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const profile_file p = profile_parse(reinterpret_cast<const char*>(data), size);
  char value[8];
  for (const auto& [section, keys] : p.sections) {
    for (const auto& [key, text] : keys) {
      const size_t n = profile_get_string(p, section.c_str(), key.c_str(), "", value, sizeof value);
      if (n >= sizeof value || value[n] != '\0') abort();
      profile_get_int(p, section.c_str(), key.c_str(), 0);
    }
  }
  profile_get_string(p, "x", "y", nullptr, value, sizeof value);
  return 0;
}
