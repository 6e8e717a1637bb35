// For tests: a fresh directory under $TMPDIR (else /tmp), removed with
// everything in it when the object goes.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/osi/osi.h"

class temp_dir_for_tests {
 public:
  explicit temp_dir_for_tests(const char* prefix) {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "_XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) != nullptr) path_ = buf.data();
  }
  ~temp_dir_for_tests() {
    if (!path_.empty()) osi_remove_tree(path_.c_str());
  }
  temp_dir_for_tests(const temp_dir_for_tests&) = delete;
  temp_dir_for_tests& operator=(const temp_dir_for_tests&) = delete;

  // Empty when the directory could not be made.
  const std::string& path() const { return path_; }

  // The file name in the directory, holding text; false when it could not
  // be written.
  bool write(const char* name, const std::string& text) const {
    FILE* f = fopen((path_ + "/" + name).c_str(), "w");
    if (!f) return false;
    fputs(text.c_str(), f);
    return fclose(f) == 0;
  }

 private:
  std::string path_;
};
