// For the libFuzzer targets whose parser reads a named file: one file per
// process, in $TMPDIR, written again for every input and removed at exit.
#pragma once

#include <unistd.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/util/msg_format.h"

// A directory of this process's own, made once and removed at exit with the
// files put in it through fuzz_write_file.
inline const std::string& fuzz_temp_dir() {
  static std::string dir;
  static std::vector<std::string> files;
  if (dir.empty()) {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kivo_fuzz_XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) abort();
    dir = buffer.data();
    atexit([] {
      for (const char* name : {"font.map", "input", "input.OBL", "Services.txt"}) {
        remove((dir + "/" + name).c_str());
      }
      rmdir(dir.c_str());
    });
  }
  return dir;
}

// Writes the input to <dir>/name (name one of those removed at exit) and
// returns the path.
inline std::string fuzz_write_file(const char* name, const uint8_t* data, size_t size) {
  const std::string path = fuzz_temp_dir() + "/" + name;
  if (FILE* f = fopen(path.c_str(), "wb")) {
    if (size) fwrite(data, 1, size, f);
    fclose(f);
  }
  return path;
}

// An error hook that formats every message and shows none, so that the
// message arguments are checked as well without flooding the output.
inline int fuzz_print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = int(msg_vformat(format, args).size());
  va_end(args);
  return n;
}

// Reads an input as a program, a byte or a value at a time; what lies past
// the end reads as zeroes.
struct fuzz_reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool more() const { return at < size; }
  uint8_t byte() { return at < size ? data[at++] : 0; }
  // A value in the machine's byte order, from as many of its bytes as are
  // left.
  template <class T>
  T take() {
    T v{};
    const size_t n = sizeof v < size - at ? sizeof v : size - at;
    if (n) std::memcpy(&v, data + at, n);
    at += n;
    return v;
  }
  // Up to n bytes, as many as are left.
  std::string bytes(size_t n) {
    n = n < size - at ? n : size - at;
    std::string s(reinterpret_cast<const char*>(data + at), n);
    at += n;
    return s;
  }
};
