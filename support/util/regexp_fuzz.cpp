// libFuzzer target: the input up to its first zero byte is compiled as a
// regular expression; the rest is the subject it is matched against and the
// source of a substitution.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/util/fuzz_input.h"
#include "support/util/msg.h"
#include "support/util/regexp.h"

namespace {
void ignore_fatal(const char*, ...) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  msg_error_hook = fuzz_print;
  msg_fatal_hook = ignore_fatal;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t zero = input.find('\0');
  const std::string pattern = input.substr(0, zero);
  const std::string subject = zero == std::string::npos ? pattern : input.substr(zero + 1);
  regexp* prog = regexp_compile(pattern.c_str());
  if (!prog) return 0;
  if (regexp_execute(prog, subject.c_str())) {
    char out[256];
    regsub(prog, subject.c_str(), out, sizeof out);
    regsub(prog, pattern.c_str(), out, 8);
  }
  free(prog);
  return 0;
}
