// libFuzzer target: any bytes as a command line, split into words at zero
// bytes and newlines, the first word the program's name.
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/main/options.h"
#include "support/util/fuzz_input.h"
#include "support/util/msg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  msg_error_hook = fuzz_print;
  std::vector<std::string> words(1);
  for (size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == '\0' || c == '\n') {
      words.emplace_back();
    } else {
      words.back() += c;
    }
  }
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  KX_options_reset_for_tests();
  KX_parse_options(static_cast<int>(words.size()), argv.data());
  return 0;
}
