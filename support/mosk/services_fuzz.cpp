// libFuzzer target: any bytes as the service configuration file.
#include <cstdint>

#include "support/mosk/mosk.h"
#include "support/util/fuzz_input.h"
#include "support/util/msg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  msg_error_hook = fuzz_print;
  const std::string path = fuzz_write_file("Services.txt", data, size);
  Mosk_List* rows = nullptr;
  int count = 0;
  if (mosk_read_config(path.c_str(), &rows, &count) >= 0) mosk_free_rows(rows, count);
  return 0;
}
