// libFuzzer target: the environment texts of the communication layer, as a
// user may set them: KIVO_DEBUG_COMM (trace level and file), KIVO_PROTO
// (which end point carries each category) and KIVO_MAX_MSG (messages read
// in one pass). The input holds the three texts, each ended by a zero byte.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "channels/comm/comm_error.h"
#include "channels/comm/comm_proto.h"
#include "channels/comm/net_layer.h"
#include "support/util/fuzz_input.h"
#include "support/util/msg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    msg_error_hook = fuzz_print;
    comm_set_error_output(0, nullptr);
    return true;
  }();
  (void)quiet;
  std::string texts[3];
  size_t at = 0;
  for (std::string& text : texts) {
    while (at < size && data[at] != 0) text += static_cast<char>(data[at++]);
    ++at;
  }

  int level = -1;
  std::string file = "unset";
  netl_parse_debug_text(texts[0].c_str(), &level, &file);
  if (level < 0 || level > 9) abort();
  // The file is a word of the text: no blanks in it, and never longer.
  if (file.size() > texts[0].size() || file.find_first_of(" \t") != std::string::npos) abort();

  proto_reset();
  proto_parse_environment(texts[1].c_str());
  for (int category = PROTO_CM; category <= PROTO_AE; ++category) {
    const int p = proto_get(category);
    if (p != PROTO_TCP && p != PROTO_UDP && p != PROTO_EITHER) abort();
  }
  proto_reset();

  if (proto_message_limit(texts[2].c_str()) < 0) abort();
  return 0;
}
