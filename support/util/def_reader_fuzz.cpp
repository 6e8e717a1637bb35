// libFuzzer target: any bytes as a network or channel file read through the
// definition reader, twice, so that the second read starts with the first
// one's definitions.
#include <cstdint>
#include <cstdio>

#include "support/util/def_reader.h"
#include "support/util/fuzz_input.h"
#include "support/util/msg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  msg_error_hook = fuzz_print;
  // Smaller bounds than the run's keep each input fast; the code that
  // enforces them is the same.
  me_set_limits_for_tests(4096, 65536);
  for (bool skip_blank : {true, false}) {
    FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (!f) break;
    while (me_read_line(f, skip_blank)) me_line_number();
    fclose(f);
  }
  me_free_definitions();
  return 0;
}
