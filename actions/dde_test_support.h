// For the tests of the channels' link to the local exchange: a directory of
// the test's own, both where the exchange keeps its sockets and the data
// directory that holds "KIVO.INI", so that no test meets another's
// services or profile. Removed with everything in it when the object goes.
#pragma once

#include <string>

#include "graphics/kxgl/kxgl_test_support.h"
#include "support/osi/temp_dir_test_support.h"

class exchange_dir_for_tests {
 public:
  explicit exchange_dir_for_tests(const char* prefix)
      : dir_(prefix), runtime_("XDG_RUNTIME_DIR", dir_.path().c_str()), data_("KIVO_DATA", dir_.path().c_str()) {}

  // Empty when the directory could not be made.
  const std::string& path() const { return dir_.path(); }

  // "KIVO.INI" holding text; false when it could not be written.
  bool write_profile(const std::string& text) const { return dir_.write("KIVO.INI", text); }

 private:
  temp_dir_for_tests dir_;
  kxgl_test::ScopedEnv runtime_, data_;
};
